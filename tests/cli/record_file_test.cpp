/*
 * Checks recordFileProblem: a path inside a missing folder gives the system's error text, while an
 * appendable path gives an empty string and leaves the file existing, removed afterwards.
 */
#include "record_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

namespace {

TEST(RecordFileTest, SaysWhyItCannotBeAppendedTo)
{
    EXPECT_EQ(recordFileProblem(testing::TempDir() + "no-such-folder-" + std::to_string(getpid()) + "/runs.jsonl"),
              "No such file or directory");
    const std::string path = testing::TempDir() + "records-" + std::to_string(getpid()) + ".jsonl";
    EXPECT_EQ(recordFileProblem(path), "");
    EXPECT_TRUE(std::filesystem::exists(path));
    std::filesystem::remove(path);
}

} // namespace
