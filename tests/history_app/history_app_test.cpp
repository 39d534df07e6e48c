#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <sys/wait.h>

#include "history_listing.h"
#include "history_options.h"
#include "history_sample.h"

namespace {

struct OptionsCase {
    const char* name;
    std::vector<std::string> args;
    HistoryOptions::Command command;
    std::string error;  // empty: accepted
};

class HistoryOptionsTest : public testing::TestWithParam<OptionsCase> {};

TEST_P(HistoryOptionsTest, ParsesOrRefuses)
{
    const auto parsed = parseHistoryOptions(GetParam().args);
    if (const auto* error = std::get_if<std::string>(&parsed)) {
        EXPECT_EQ(*error, GetParam().error);
        return;
    }
    EXPECT_EQ(GetParam().error, "");
    EXPECT_EQ(std::get<HistoryOptions>(parsed).command, GetParam().command);
}

using Command = HistoryOptions::Command;

INSTANTIATE_TEST_SUITE_P(CommandLines, HistoryOptionsTest, testing::Values(
    OptionsCase{"List", {"list", "--since", "2026-12-01", "--until", "2026-12-13T08:30", "--json"}, Command::List, ""},
    OptionsCase{"Show", {"--file", "h.jsonl", "show", "3f9a"}, Command::Show, ""},
    OptionsCase{"Export", {"export", "--csv"}, Command::ExportCsv, ""},
    OptionsCase{"ExportWithoutCsv", {"export"}, Command::None, "export needs --csv"},
    OptionsCase{"CsvWithList", {"list", "--csv"}, Command::None, "--csv goes with export"},
    OptionsCase{"JsonWithVerify", {"verify", "--json"}, Command::None, "--json, --since and --until go with list"},
    OptionsCase{"ShowWithoutJob", {"show"}, Command::None, "show needs one job id"},
    OptionsCase{"BadDate", {"list", "--since", "13.12.2026"}, Command::None,
                "bad value for --since: 13.12.2026 (YYYY-MM-DD or YYYY-MM-DDTHH:MM[:SS])"},
    OptionsCase{"BadMonth", {"list", "--until", "2026-13-01"}, Command::None,
                "bad value for --until: 2026-13-01 (YYYY-MM-DD or YYYY-MM-DDTHH:MM[:SS])"},
    OptionsCase{"NoCommand", {}, Command::None, "no command given"},
    OptionsCase{"UnknownCommand", {"purge"}, Command::None, "unknown command: purge"}),
    [](const testing::TestParamInfo<OptionsCase>& info) { return std::string(info.param.name); });

TEST(HistoryOptionsTest, DateAloneEndsARangeAtTheNextMidnight)
{
    EXPECT_EQ(*parseLocalTime("2026-12-13", true) - *parseLocalTime("2026-12-13", false), 24 * 3600 * 1000);
    EXPECT_EQ(*parseLocalTime("2026-12-13T08:30:15", true) - *parseLocalTime("2026-12-13 08:30", false), 15'000);
}

struct VolumeCase {
    const char* name;
    std::optional<DispensedDose> dose;
    std::string text;
};

class VolumeTextTest : public testing::TestWithParam<VolumeCase> {};

TEST_P(VolumeTextTest, ShowsUnitAndBound)
{
    EXPECT_EQ(volumeText(GetParam().dose), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Volumes, VolumeTextTest, testing::Values(
    VolumeCase{"Microlitres", DispensedDose{2500, 416.76775441955, false}, "416.768 ul"},
    VolumeCase{"MillilitresFrom1000", DispensedDose{60000, 1000, false}, "1 ml"},
    VolumeCase{"LowerBound", DispensedDose{2500, 10002.4266, true}, ">=10.0024 ml"},
    VolumeCase{"Nothing", DispensedDose{0, 0, false}, "0 ul"},
    VolumeCase{"HugeInExponentForm", DispensedDose{0, 1.5e9, true}, ">=1.5e+06 ml"},
    VolumeCase{"TinyInExponentForm", DispensedDose{0, 0.0000123, false}, "1.23e-05 ul"},
    VolumeCase{"ChannelThatDidNotRun", std::nullopt, "-"}),
    [](const testing::TestParamInfo<VolumeCase>& info) { return std::string(info.param.name); });

// Newest first, whatever order the lines came in; jobs that started at the
// same moment keep the order of their lines.
TEST(JobsBetweenTest, NewestFirst)
{
    const auto startedAt = [](std::vector<std::int64_t> starts) {
        std::deque<JobSummary> jobs;
        for (std::size_t i = 0; i < starts.size(); ++i) {
            JobSummary& job = jobs.emplace_back();
            job.job = std::to_string(i);
            job.hasStart = true;
            job.startMs = starts[i];
        }
        std::string order;
        for (const JobSummary* job : jobsBetween(jobs, std::nullopt, std::nullopt))
            order += job->job;
        return order;
    };
    EXPECT_EQ(startedAt({1, 2, 3}), "210");
    EXPECT_EQ(startedAt({1, 3, 2}), "120");
    EXPECT_EQ(startedAt({1, 2, 2, 3}), "3120");
    EXPECT_EQ(startedAt({}), "");
}

// A long listing is formatted in two halves side by side. The widest cell
// lies in the second half: every row of the table is still padded to it, and
// the rows and JSON lines keep their order across the halves.
TEST(JobTableTest, LongListingsAreWholeAcrossTheirHalves)
{
    constexpr int JOBS = 30'000;
    std::deque<JobSummary> jobs(JOBS);
    for (int i = 0; i < JOBS; ++i) {
        JobSummary& job = jobs[std::size_t(i)];
        job.job = "job" + std::to_string(i);
        job.hasStart = true;
        job.startMs = 1'765'000'000'000 - std::int64_t(i) * 60'000;
        auto start = std::make_shared<JobStart>();
        start->source = "console";
        start->kind = "run";
        start->user = i == JOBS - 1 ? "a-user-with-a-long-name" : "lab";
        job.start = start;
        job.outcome = "completed";
    }
    std::vector<const JobSummary*> rows;
    for (const JobSummary& job : jobs)
        rows.push_back(&job);

    std::istringstream table(jobTable(rows));
    std::string line;
    std::getline(table, line);
    const std::size_t kindColumn = line.find("KIND");
    int row = 0;
    for (; std::getline(table, line); ++row) {
        ASSERT_EQ(line.find("run"), kindColumn) << "row " << row;
        ASSERT_TRUE(line.ends_with("job" + std::to_string(row))) << "row " << row;
    }
    EXPECT_EQ(row, JOBS);

    char* printed = nullptr;
    std::size_t printedSize = 0;
    std::FILE* out = open_memstream(&printed, &printedSize);
    writeJobsJson(out, rows);
    std::fclose(out);
    std::istringstream json(std::string(printed, printedSize));
    std::free(printed);
    for (row = 0; std::getline(json, line); ++row)
        ASSERT_TRUE(line.starts_with(R"({"job":"job)" + std::to_string(row) + '"')) << "line " << row;
    EXPECT_EQ(row, JOBS);
}

// pump-history as a user runs it, on the sample history.
struct Output {
    int status = -1;
    std::string out;
};

Output runHistory(const std::string& args)
{
    Output result;
    FILE* pipe = popen((std::string(PUMP_HISTORY_PATH) + " " + args + " 2>&1").c_str(), "r");
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        result.out.append(buffer, n);
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

TEST(PumpHistoryTest, ListsNewestFirstAndVerifies)
{
    Scratch scratch;
    const std::string path = scratch.file("history.jsonl");
    writeSample(path);
    const Output list = runHistory("--file " + path + " list");
    EXPECT_EQ(list.status, 0);
    const auto rows = lines(list.out);
    ASSERT_EQ(rows.size(), 5u) << list.out;
    EXPECT_TRUE(rows[0].starts_with("STARTED")) << rows[0];
    EXPECT_NE(rows[1].find("interrupted  >=416.768 ul  -  "), std::string::npos) << rows[1];
    EXPECT_NE(rows[2].find("home  p.txt      completed    -"), std::string::npos) << rows[2];
    EXPECT_NE(rows[3].find("(no file)  stopped      721.87 ul     721.87 ul"), std::string::npos) << rows[3];
    EXPECT_NE(rows[4].find("completed    333.414 ul"), std::string::npos) << rows[4];

    const Output verified = runHistory("--file " + path + " verify");
    EXPECT_EQ(verified.status, 0) << verified.out;

    auto all = lines(readText(path));
    all.erase(all.begin() + 8);
    std::string text;
    for (const auto& line : all)
        text += line + "\n";
    writeText(path, text);
    const Output damaged = runHistory("--file " + path + " verify");
    EXPECT_EQ(damaged.status, 1);
    EXPECT_NE(damaged.out.find("damaged from line 9: its prev is not the SHA-256 of line 8"), std::string::npos)
        << damaged.out;
}

TEST(PumpHistoryTest, UnreadableHistoryIsNamed)
{
    const Output output = runHistory("--file / list");
    EXPECT_EQ(output.status, 2);
    EXPECT_EQ(output.out, "pump-history: cannot read /: Is a directory\n");
}

} // namespace
