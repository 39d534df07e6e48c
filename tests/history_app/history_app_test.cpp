/*
 * Tests the pump-history program and the library parts behind it: option parsing, the words for a
 * job's outcome, volume and time moved, the newest-first listing that keeps a sequence's steps
 * with it, and the table, JSON and CSV writers. The parameterized suites run every case through
 * one test body each. Output from the writers is captured in memory and read back line by line.
 * The built program is run through a shell on a sample history, and its exit status and merged
 * output are checked: 0 means a good history, 1 a damaged chain, and 2 an unreadable or missing
 * file.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <sys/wait.h>

#include "history_listing.h"
#include "history_options.h"
#include "job_words.h"
#include "history_sample.h"

namespace {

// One command line and what parsing must give. An empty error means the line must be accepted with
// this command; otherwise the exact error text is expected and the command is not checked.
struct OptionsCase {
    const char* name;
    std::vector<std::string> args;
    HistoryOptions::Command command;
    std::string error;  // empty: accepted
};

class HistoryOptionsTest : public testing::TestWithParam<OptionsCase> {};

TEST_P(HistoryOptionsTest, ParsesOrRefuses)
{
    // parseHistoryOptions yields either an error string or HistoryOptions, so the error branch is
    // tried first and ends the test.
    const auto parsed = parseHistoryOptions(GetParam().args);
    if (const auto* error = std::get_if<std::string>(&parsed)) {
        EXPECT_EQ(*error, GetParam().error);
        return;
    }
    // An accepted line only passes if the case expected acceptance.
    EXPECT_EQ(GetParam().error, "");
    EXPECT_EQ(std::get<HistoryOptions>(parsed).command, GetParam().command);
}

using Command = HistoryOptions::Command;

// The lambda at the end names each test after its case, so case names must be unique identifiers.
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
    // A bare date taken as the end of a range lands 24 h after the same date taken as a start,
    // which is the next midnight. With seconds given, the end is that exact second: 08:30:15 minus
    // 08:30 is 15000 ms, and a space is accepted in place of the T.
    EXPECT_EQ(*parseLocalTime("2026-12-13", true) - *parseLocalTime("2026-12-13", false), 24 * 3600 * 1000);
    EXPECT_EQ(*parseLocalTime("2026-12-13T08:30:15", true) - *parseLocalTime("2026-12-13 08:30", false), 15'000);
}

// A fixed now is passed to jobWords so that running versus interrupted does not depend on the wall
// clock.
constexpr std::int64_t NOW_MS = 1'800'000'000'000;

// Only channel A's words (channels[0]) are checked.
struct WordsCase {
    const char* name;
    JobFacts facts;
    std::string outcome;
    std::string volumeA;
    std::string movedA;
};

class JobWordsTest : public testing::TestWithParam<WordsCase> {};

TEST_P(JobWordsTest, TellTheOutcomeTheVolumeInItsUnitAndTheTimeMoved)
{
    const JobWords words = jobWords(GetParam().facts, NOW_MS);
    EXPECT_EQ(words.outcome, GetParam().outcome);
    EXPECT_EQ(words.channels[0].volume, GetParam().volumeA);
    EXPECT_EQ(words.channels[0].moved, GetParam().movedA);
}

// Only channel A's flow unit is set; the cases show ul/min giving ul and ml/hr giving ml.
JobStart inUnit(const char* flowUnit)
{
    JobStart start;
    start.values[0].flowUnit = flowUnit;
    return start;
}

// These live at namespace scope because JobFacts keeps a pointer to its start, which must outlive
// every case.
const JobStart UL_PER_MINUTE = inUnit("ul/min");
const JobStart ML_PER_HOUR = inUnit("ml/hr");

// A job with an end line: the outcome comes from it, the dose goes to channel A only, and
// newestLineMs is 0 because the end decides.
JobFacts ended(const char* outcome, const JobStart& start, DispensedDose dose)
{
    return JobFacts{.start = &start, .outcome = outcome, .dispensed = {dose, std::nullopt}, .newestLineMs = 0, .damaged = false};
}

// A job without an end whose newest line is ageMs before NOW_MS; 74999 ms reads as running and
// 75000 ms as interrupted.
JobFacts withoutEnd(std::int64_t ageMs, DispensedDose dose)
{
    return JobFacts{.start = &UL_PER_MINUTE, .outcome = std::nullopt, .dispensed = {dose, std::nullopt},
                    .newestLineMs = NOW_MS - ageMs, .damaged = false};
}

// The dose is given as time moved in ms, volume, and an at-least flag. Volumes keep six
// significant digits without an exponent, for example 416.76775441955 gives 416.768 ul, and
// 10002.4266 ul in ml gives 10.0024 ml. The time is shown in seconds with three decimals, so 2500
// gives 2.500 s. The flag adds "at least". Stored "not connected" and "line failed" both read as
// device not connected, and "ended" reads as completed. Damage overrides the outcome and leaves
// volume and time empty.
INSTANTIATE_TEST_SUITE_P(Jobs, JobWordsTest, testing::Values(
    WordsCase{"Microlitres", ended("completed", UL_PER_MINUTE, {2500, 416.76775441955, false}), "completed", "416.768 ul", "2.500 s"},
    // The unit follows the channel's flow unit, not the size of the volume.
    WordsCase{"ThousandsOfMicrolitres", ended("stopped", UL_PER_MINUTE, {9000250, 15000.75, false}), "stopped", "15000.8 ul", "9000.250 s"},
    WordsCase{"Millilitres", ended("far limit", ML_PER_HOUR, {60000, 10002.4266, false}), "far limit", "10.0024 ml", "60.000 s"},
    WordsCase{"SmallInMillilitres", ended("completed", ML_PER_HOUR, {1, 0.5, false}), "completed", "0.0005 ml", "0.001 s"},
    WordsCase{"HugeNeverAnExponent", ended("completed", ML_PER_HOUR, {0, 1.5e9, false}), "completed", "1500000 ml", "0.000 s"},
    WordsCase{"StopNotConfirmedIsALowerBound", ended("stop not confirmed", UL_PER_MINUTE, {3336, 5.56, true}),
              "stop not confirmed", "at least 5.56 ul", "3.336 s"},
    WordsCase{"NotConnectedAsStored", ended("not connected", UL_PER_MINUTE, {0, 0, true}), "device not connected", "at least 0 ul", "0.000 s"},
    WordsCase{"LineFailedAsStored", ended("line failed", UL_PER_MINUTE, {2500, 4.1, true}), "device not connected", "at least 4.1 ul", "2.500 s"},
    WordsCase{"EndedAsStored", ended("ended", UL_PER_MINUTE, {2500, 4.1, false}), "completed", "4.1 ul", "2.500 s"},
    WordsCase{"NewestLineYoungerThan75Seconds", withoutEnd(74'999, {1000, 2, true}), "running", "at least 2 ul", "1.000 s"},
    WordsCase{"NewestLine75SecondsOld", withoutEnd(75'000, {1000, 2, true}), "interrupted", "at least 2 ul", "1.000 s"},
    WordsCase{"DamagedBeforeAll", JobFacts{.start = &UL_PER_MINUTE, .outcome = "completed", .dispensed = {}, .newestLineMs = 0, .damaged = true},
              "damaged", "", ""},
    WordsCase{"HomingMovesNoVolume", ended("completed", UL_PER_MINUTE, {}), "completed", "0 ul", "0.000 s"}),
    [](const testing::TestParamInfo<WordsCase>& info) { return std::string(info.param.name); });

// Newest first, whatever order the lines came in; jobs that started at the
// same moment keep the order of their lines.
TEST(JobsBetweenTest, NewestFirst)
{
    // Job ids are their indices, so the returned string spells the listing order; no time bounds
    // are applied.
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
    // Indices 1 and 2 share start 2 and stay in line order behind 3.
    EXPECT_EQ(startedAt({1, 2, 2, 3}), "3120");
    EXPECT_EQ(startedAt({}), "");
}

// A sequence counts as one job for the time range, whenever its steps
// started: they go with it, right below it.
TEST(JobsBetweenTest, ASequencesStepsGoWithIt)
{
    std::deque<JobSummary> jobs(4);
    const std::vector<std::pair<std::string, std::int64_t>> started{{"s", 10}, {"s1", 20}, {"r", 25}, {"s2", 30}};
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        jobs[i].job = started[i].first;
        jobs[i].hasStart = true;
        jobs[i].startMs = started[i].second;
    }
    // Both steps point at index 0, the job s; this ties them to s in the listing.
    jobs[1].sequence = 0;
    jobs[3].sequence = 0;
    const auto listed = [&](std::optional<std::int64_t> since, std::optional<std::int64_t> until) {
        std::string order;
        for (const JobSummary* job : jobsBetween(jobs, since, until))
            order += job->job + " ";
        return order;
    };
    // The sequence sorts by its own start (10), so r at 25 comes first, and its steps follow it
    // newest first.
    EXPECT_EQ(listed(std::nullopt, std::nullopt), "r s s2 s1 ");
    // With since 15, s at 10 is left out and its steps go with it, though they started after 15.
    EXPECT_EQ(listed(15, std::nullopt), "r ");
    // With until 15, s is kept and brings its steps started at 20 and 30.
    EXPECT_EQ(listed(std::nullopt, 15), "s s2 s1 ");
}

// Every row of a long table is padded to the widest cell, whichever row holds
// it, and the rows keep their order; so do the JSON lines and the CSV rows,
// which are put into words in parts side by side.
TEST(JobTableTest, RowsArePaddedToTheWidestCellAndKeepTheirOrder)
{
    // Start times fall by one minute per job, so the deque is already newest first and row i must
    // hold job i.
    constexpr int JOBS = 3000;
    std::deque<JobSummary> jobs(JOBS);
    for (int i = 0; i < JOBS; ++i) {
        JobSummary& job = jobs[std::size_t(i)];
        job.job = "job" + std::to_string(i);
        job.hasStart = true;
        job.startMs = 1'765'000'000'000 - std::int64_t(i) * 60'000;
        auto start = std::make_shared<JobStart>();
        start->source = "console";
        start->kind = "run";
        // Only the last row holds the widest user cell, so padding must come from all rows, not
        // from the first ones.
        start->user = i == JOBS - 1 ? "a-user-with-a-long-name" : "lab";
        start->values[0].selected = 1;
        job.start = start;
        job.outcome = "completed";
    }
    std::vector<const JobSummary*> rows;
    for (const JobSummary& job : jobs)
        rows.push_back(&job);
    // Captures whatever a writer puts into a FILE*; fclose sets text and size, and the buffer is
    // released with free.
    const auto printed = [&](auto write) {
        char* text = nullptr;
        std::size_t size = 0;
        std::FILE* out = open_memstream(&text, &size);
        write(out);
        std::fclose(out);
        std::string result(text, size);
        std::free(text);
        return result;
    };

    std::istringstream table(printed([&](std::FILE* out) { writeJobTable(out, rows, NOW_MS); }));
    std::string line;
    std::getline(table, line);
    // The header's KIND offset; every row's "run" must start at that same offset, which proves the
    // columns before it are padded alike.
    const std::size_t kindColumn = line.find("KIND");
    int row = 0;
    for (; std::getline(table, line); ++row) {
        ASSERT_EQ(line.find("run"), kindColumn) << "row " << row;
        // Each row ends with its job id, which shows the job column is last and the order is kept.
        ASSERT_TRUE(line.ends_with("job" + std::to_string(row))) << "row " << row;
    }
    EXPECT_EQ(row, JOBS);

    std::istringstream json(printed([&](std::FILE* out) { writeJobsJson(out, rows, NOW_MS); }));
    for (row = 0; std::getline(json, line); ++row)
        ASSERT_TRUE(line.starts_with(R"({"job":"job)" + std::to_string(row) + '"')) << "line " << row;
    EXPECT_EQ(row, JOBS);

    // The CSV writer takes the jobs themselves rather than the listed rows; the first line read is
    // its header.
    std::istringstream csv(printed([&](std::FILE* out) { writeJobsCsv(out, jobs, NOW_MS); }));
    std::getline(csv, line);
    for (row = 0; std::getline(csv, line); ++row)
        ASSERT_TRUE(line.starts_with("job" + std::to_string(row) + ',')) << "row " << row;
    EXPECT_EQ(row, JOBS);
}

// pump-history as a user runs it, on the sample history.
struct Output {
    // -1 when the program did not exit normally.
    int status = -1;
    std::string out;
};

Output runHistory(const std::string& args)
{
    Output result;
    // PUMP_HISTORY_PATH names the built program. The args go to the shell as they stand, and
    // stderr is merged into the output read here.
    FILE* pipe = popen((std::string(PUMP_HISTORY_PATH) + " " + args + " 2>&1").c_str(), "r");
    char buffer[4096];
    // Reads until fread returns 0, at end of output or on error.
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
    // One header line plus four jobs.
    ASSERT_EQ(rows.size(), 5u) << list.out;
    EXPECT_TRUE(rows[0].starts_with("STARTED")) << rows[0];
    EXPECT_NE(rows[1].find("interrupted  at least 0.416768 ml  -  "), std::string::npos) << rows[1];
    EXPECT_NE(rows[2].find("home  p.txt      completed    -"), std::string::npos) << rows[2];
    EXPECT_NE(rows[3].find("(no file)  stopped      0.72187 ml            0.72187 ml"), std::string::npos) << rows[3];
    EXPECT_NE(rows[4].find("completed    0.333414 ml"), std::string::npos) << rows[4];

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
    // The root folder opens but cannot be read as a file, so the system's message is shown with
    // status 2.
    const Output output = runHistory("--file / list");
    EXPECT_EQ(output.status, 2);
    EXPECT_EQ(output.out, "pump-history: cannot read /: Is a directory\n");
}

// A history that is not there is never a good one; an empty file is a good
// history of no lines.
TEST(PumpHistoryTest, MissingHistoryIsNoGoodHistoryAndAnEmptyOneIs)
{
    Scratch scratch;
    const std::string path = scratch.file("history.jsonl");
    // Every command, export included, refuses a missing file the same way.
    for (const char* command : {"list", "verify", "export --csv"}) {
        const Output missing = runHistory("--file " + path + " " + command);
        EXPECT_EQ(missing.status, 2) << command;
        EXPECT_EQ(missing.out, "pump-history: " + path + ": No such file or directory\n") << command;
    }
    writeText(path, "");
    const Output empty = runHistory("--file " + path + " verify");
    EXPECT_EQ(empty.status, 0);
    EXPECT_EQ(empty.out, path + ": 0 lines, 0 jobs: every line and the chain check out\n");
}

} // namespace
