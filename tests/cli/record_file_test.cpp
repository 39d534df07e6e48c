#include "record_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace {

TEST(RecordFileTest, AppendsWholeLinesToWhatIsThere)
{
    const std::string path = testing::TempDir() + "records-" + std::to_string(getpid()) + ".jsonl";
    std::ofstream(path) << "{\"earlier\":1}\n";
    {
        RecordFile file;
        ASSERT_EQ(file.open(path), "");
        EXPECT_EQ(file.append("{\"a\":1}"), "");
        EXPECT_EQ(file.append("{\"b\":2}"), "");
    }
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "{\"earlier\":1}\n{\"a\":1}\n{\"b\":2}\n");
    std::filesystem::remove(path);
}

TEST(RecordFileTest, SaysWhyItCannotOpen)
{
    RecordFile file;
    EXPECT_EQ(file.open(testing::TempDir() + "no-such-folder-" + std::to_string(getpid()) + "/runs.jsonl"),
              "No such file or directory");
    EXPECT_FALSE(file.isOpen());
}

} // namespace
