#include "job_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The index grows from nothing through many rehashes; every id keeps its
// place, ids that begin alike stay apart, and an id not added is not found.
TEST(JobIndexTest, FindsEveryJobAddedAsItGrows)
{
    std::vector<std::string> ids;
    JobIndex index;
    const auto idOf = [&](std::size_t i) { return std::string_view(ids[i]); };
    for (int i = 0; i < 5000; ++i) {
        const std::string id = std::string(std::size_t(i % 7), 'a') + std::to_string(i);
        const auto [at, added] = index.findOrAdd(id, ids.size(), idOf);
        ASSERT_TRUE(added) << id;
        ASSERT_EQ(at, ids.size());
        ids.push_back(id);
    }
    for (std::size_t i = 0; i < ids.size(); ++i) {
        ASSERT_EQ(index.find(ids[i], idOf), i) << ids[i];
        ASSERT_EQ(index.findOrAdd(ids[i], ids.size(), idOf), std::make_pair(i, false)) << ids[i];
    }
    EXPECT_EQ(index.find("a", idOf), std::nullopt);
    EXPECT_EQ(index.find("aaaaaaa7", idOf), std::nullopt);
    EXPECT_EQ(JobIndex().find("0", idOf), std::nullopt);
}

} // namespace
