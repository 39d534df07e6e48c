#include "history_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "history_file.h"
#include "history_sample.h"
#include "iso_time.h"
#include "job_words.h"
#include "sha256_hex.h"

namespace {

class HistorySampleTest : public testing::Test {
protected:
    void SetUp() override { writeSample(path); }

    HistoryReader readBack()
    {
        HistoryReader reader;
        EXPECT_EQ(reader.readFile(path), std::nullopt);
        reader.finish();
        return reader;
    }

    Scratch scratch;
    std::string path = scratch.file("history.jsonl");
};

TEST_F(HistorySampleTest, EachLineChainsToTheOneBefore)
{
    const auto all = lines(readText(path));
    ASSERT_EQ(all.size(), 22u);
    std::string before = std::string(64, '0');
    for (const std::string& line : all) {
        EXPECT_NE(line.find("\"prev\":\"" + before + "\"}"), std::string::npos) << line;
        before = sha256Hex(line);
    }
    EXPECT_EQ(all[3], R"({"job":"a1","type":"status","time":"2026-12-13T08:00:02.110Z","channel":"A",)"
                      R"("status":"Program Completed","prev":")" + sha256Hex(all[2]) + R"("})");
}

TEST_F(HistorySampleTest, GathersEachJob)
{
    HistoryReader reader = readBack();
    EXPECT_TRUE(reader.badLines().empty());
    const auto& jobs = reader.jobs();
    ASSERT_EQ(jobs.size(), 4u);

    const JobSummary& completed = jobs[0];
    EXPECT_EQ(completed.job, "a1");
    EXPECT_EQ(completed.outcomeText(), "completed");
    EXPECT_EQ(completed.start->values[0], tenMlPerMinute("2"));
    EXPECT_EQ(completed.start->plans->at(0), (RunPlan{1763, 1, 2}));
    EXPECT_EQ(completed.dispensed[0], (DispensedDose{2000, 333.41420353564, false}));
    EXPECT_EQ(completed.dispensed[1], std::nullopt);
    ASSERT_EQ(completed.events.size(), 4u);
    EXPECT_EQ(completed.events[3].kind, JobEvent::Kind::Message);
    EXPECT_EQ(completed.events[3].text, "SyringePumpA Program Completed");

    EXPECT_EQ(jobs[1].start->programPath, std::nullopt);
    EXPECT_EQ(jobs[2].start->kind, "home");
    EXPECT_EQ(jobs[2].dispensed[0], std::nullopt);
    EXPECT_FALSE(jobs[2].damaged);
}

// The end line is missing: what moved from A's start to its far limit, 2.5 s,
// counts as a lower bound by the same formula as an end line's volume.
TEST_F(HistorySampleTest, JobWithoutEndIsInterruptedWithALowerBound)
{
    HistoryReader reader = readBack();
    const JobSummary* job = reader.findJob("d4");
    ASSERT_NE(job, nullptr);
    EXPECT_TRUE(job->interrupted());
    EXPECT_EQ(job->outcomeText(), "interrupted");
    ASSERT_TRUE(job->dispensed[0]);
    EXPECT_EQ(job->dispensed[0]->milliseconds, 2500);
    EXPECT_DOUBLE_EQ(job->dispensed[0]->microlitres, 416.76775441955);
    EXPECT_TRUE(job->dispensed[0]->lowerBound);
    EXPECT_EQ(job->dispensed[1], std::nullopt);
}


// A reader of summaries keeps the events of a job only until its end line
// comes: then their memory goes too, or a large history's listing holds
// them all. A job without an end keeps them for its lower bound.
TEST_F(HistorySampleTest, SummariesLetGoOfTheEventsOfEndedJobs)
{
    HistoryReader reader(JobDetail::Summary);
    ASSERT_EQ(reader.readFile(path), std::nullopt);
    reader.finish();
    for (const JobSummary& job : reader.jobs()) {
        if (job.interrupted())
            EXPECT_FALSE(job.events.empty()) << job.job;
        else
            EXPECT_EQ(job.events.capacity(), 0u) << job.job;
    }
}
TEST_F(HistorySampleTest, FindsAJobByTheStartOfItsId)
{
    append(path, "a2", 40'000, JobMessage{"x"});
    HistoryReader reader = readBack();
    EXPECT_EQ(reader.findJob("c")->job, "c3");
    EXPECT_EQ(reader.findJob("a"), nullptr) << "a1 and a2 both begin so";
    EXPECT_EQ(reader.findJob("zz"), nullptr);
}

// A long job's lines come between those of many short ones (the console runs
// for hours while pump-run runs): each line joins its own job, however far
// back that job began.
TEST(HistoryReaderTest, InterleavedJobsEachGatherTheirLines)
{
    Scratch scratch;
    const std::string path = scratch.file("history.jsonl");
    constexpr int SHORT_JOBS = 300;
    append(path, "long", 0, runStart({tenMlPerMinute("60"), PumpChannelSettings{}}));
    for (int i = 0; i < SHORT_JOBS; ++i) {
        const std::string job = "short" + std::to_string(i);
        append(path, job, 10 * i + 1, runStart({tenMlPerMinute("1"), PumpChannelSettings{}}));
        append(path, "long", 10 * i + 2, JobProgress{Channel::A});
        append(path, job, 10 * i + 3, JobMessage{"done"});
        if (i % 100 == 0)
            append(path, "long", 10 * i + 4, JobMessage{"still here"});
    }
    append(path, "long", 10 * SHORT_JOBS, JobEnd{"completed", {}});
    {
        HistoryReader reader;
        ASSERT_EQ(reader.readFile(path), std::nullopt);
        EXPECT_TRUE(reader.badLines().empty());
        ASSERT_EQ(reader.jobs().size(), std::size_t(SHORT_JOBS + 1));
        const JobSummary* longJob = reader.findJob("long");
        ASSERT_NE(longJob, nullptr);
        EXPECT_EQ(longJob->events.size(), 3u) << "its three messages; the lines that it still moves are no events";
        EXPECT_EQ(longJob->outcomeText(), "completed");
        EXPECT_EQ(reader.jobIndex("long"), 0u);
        EXPECT_EQ(reader.jobIndex("short299"), std::size_t(SHORT_JOBS));
        EXPECT_EQ(reader.findJob("short7")->events.size(), 1u);
    }
}

// A job's end is written as soon as its outcome is known, before the message
// box that waits for the operator: its timeline keeps that order, also when
// both lines bear the same millisecond.
TEST(HistoryReaderTest, TimelineKeepsTheEndBeforeTheMessageWrittenAfterIt)
{
    Scratch scratch;
    const std::string path = scratch.file("history.jsonl");
    append(path, "run", 0, runStart({tenMlPerMinute("1"), PumpChannelSettings{}}));
    append(path, "run", 5, JobStatus{Channel::A, "Program Completed"});
    append(path, "run", 6, JobEnd{"completed", {}});
    append(path, "run", 6, JobMessage{"SyringePumpA Program Completed"});
    HistoryReader reader;
    ASSERT_EQ(reader.readFile(path), std::nullopt);
    std::vector<std::string> words;
    for (const TimelineEntry& entry : timeline(*reader.findJob("run")))
        words.push_back(entry.text.substr(0, entry.text.find(':')));
    EXPECT_EQ(words, (std::vector<std::string>{"start", "A", "end", "message"}));
}

// A reader that follows the file sees a line only once its line end is there.
TEST_F(HistorySampleTest, FollowsAFileBeingAppendedTo)
{
    HistoryReader reader;
    reader.readFile(path);
    ASSERT_EQ(reader.lineCount(), 22);
    const std::string whole = readText(path);
    append(path, "d4", 40'000, JobEnd{"far limit", {DispensedDose{2500, 416.7, false}, std::nullopt}});
    const std::string endLine = readText(path).substr(whole.size());
    writeText(path, whole + endLine.substr(0, 30));
    reader.readFile(path);
    EXPECT_EQ(reader.lineCount(), 22);
    EXPECT_TRUE(reader.findJob("d4")->interrupted());
    writeText(path, whole + endLine);
    reader.readFile(path);
    EXPECT_EQ(reader.lineCount(), 23);
    EXPECT_TRUE(reader.badLines().empty());
    EXPECT_EQ(reader.findJob("d4")->outcomeText(), "far limit");
    EXPECT_FALSE(reader.findJob("d4")->dispensed[0]->lowerBound);
}

// Damage done to the sample's lines (counted from 1), what the reader makes
// of it, and which jobs it then shows as damaged.
struct DamageCase {
    const char* name;
    std::function<void(std::vector<std::string>&)> damage;
    std::vector<std::pair<std::int64_t, BadLine::Fault>> bad;
    std::vector<std::string> damagedJobs;
    std::size_t jobs = 4;

    friend void PrintTo(const DamageCase& c, std::ostream* out) { *out << c.name; }
};

class HistoryDamageTest : public HistorySampleTest, public testing::WithParamInterface<DamageCase> {
protected:
    // Damages the sample's lines as the case says; the history's text then.
    std::string damageSample()
    {
        auto all = lines(readText(path));
        GetParam().damage(all);
        std::string text;
        for (const std::string& line : all)
            text += line + "\n";
        writeText(path, text);
        return text;
    }
};

TEST_P(HistoryDamageTest, IsFoundAndSkipped)
{
    damageSample();
    HistoryReader reader = readBack();
    std::vector<std::pair<std::int64_t, BadLine::Fault>> bad;
    for (const BadLine& line : reader.badLines())
        bad.emplace_back(line.number, line.fault);
    EXPECT_EQ(bad, GetParam().bad);
    std::vector<std::string> damaged;
    for (const JobSummary& job : reader.jobs())
        if (job.damaged)
            damaged.push_back(job.job);
    EXPECT_EQ(damaged, GetParam().damagedJobs);
    EXPECT_EQ(reader.jobs().size(), GetParam().jobs);
}

using Fault = BadLine::Fault;

void replace(std::string& line, const std::string& from, const std::string& to)
{
    line.replace(line.find(from), from.size(), to);
}

INSTANTIATE_TEST_SUITE_P(Lines, HistoryDamageTest, testing::Values(
    // A volume made larger: the line itself still reads, the next one's prev does not match.
    DamageCase{"EditedVolume", [](auto& l) { replace(l[14], "721.87", "821.87"); },
               {{16, Fault::ChainBroken}}, {"b2", "c3"}},
    DamageCase{"EditedLastLineOfTheFirstJob", [](auto& l) { replace(l[5], "333.414", "433.414"); },
               {{7, Fault::ChainBroken}}, {"a1", "b2"}},
    DamageCase{"RemovedLine", [](auto& l) { l.erase(l.begin() + 11); }, {{12, Fault::ChainBroken}}, {"b2"}},
    DamageCase{"RemovedFirstLine", [](auto& l) { l.erase(l.begin()); }, {{1, Fault::ChainBroken}}, {"a1"}},
    DamageCase{"ReorderedLines", [](auto& l) { std::swap(l[7], l[8]); },
               {{8, Fault::ChainBroken}, {9, Fault::ChainBroken}, {10, Fault::ChainBroken}}, {"b2"}},
    DamageCase{"NotJson", [](auto& l) { l[1] = "{\"job\":\"a1\""; },
               {{2, Fault::NotJson}, {3, Fault::ChainBroken}}, {"a1"}},
    DamageCase{"NotARecord", [](auto& l) { l.insert(l.begin(), "{\"prev\":\"" + std::string(64, '0') + "\"}"); },
               {{1, Fault::NotARecord}, {2, Fault::ChainBroken}}, {"a1"}},
    // An inserted line that is no JSON is damage to the jobs on both sides of
    // it; the next line chains past it.
    DamageCase{"InsertedBlankLine", [](auto& l) { l.insert(l.begin() + 3, ""); }, {{4, Fault::NotJson}}, {"a1"}},
    DamageCase{"InsertedText", [](auto& l) { l.insert(l.begin() + 6, "note: checked"); }, {{7, Fault::NotJson}},
               {"a1", "b2"}},
    // A line edited so that it is no record (its job's id emptied) keeps the
    // chain, and damages the jobs around it.
    DamageCase{"EmptiedJobId", [](auto& l) { replace(l[6], R"("job":"b2")", R"("job":"")"); },
               {{7, Fault::NotARecord}, {8, Fault::ChainBroken}}, {"a1", "b2"}},
    DamageCase{"EditedLineOfAJobWithoutEnd", [](auto& l) { replace(l[20], "30.140", "29.140"); }, {{22, Fault::ChainBroken}},
               {"d4"}},
    // A cut write that the next writer ended and chained past.
    DamageCase{"TornLineInTheMiddle", [](auto& l) { l.insert(l.begin() + 6, R"({"job":"b2","type":"sta)"); },
               {{7, Fault::Torn}}, {}}),
    [](const testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

// The reader's jobs and bad lines as one text, to compare two readings; a
// reader of summaries keeps no events of jobs that ended.
std::string digest(HistoryReader& reader, JobDetail detail = JobDetail::Timeline)
{
    std::ostringstream text;
    for (const BadLine& bad : reader.badLines())
        text << bad.text() << '\n';
    for (const JobSummary& job : reader.jobs()) {
        text << job.job << ' ' << job.hasStart << ' ' << job.startMs << ' ' << job.start->kind << ' '
             << job.outcomeText() << ' ' << job.lastMs() << ' ' << job.damaged << ' '
             << (detail == JobDetail::Summary && !job.interrupted() ? 0 : job.events.size());
        for (const auto& dose : job.dispensed)
            if (dose)
                text << ' ' << dose->microlitres << ' ' << dose->milliseconds << ' ' << dose->lowerBound;
        text << '\n';
    }
    return text.str();
}

// However the bytes come (a line cut anywhere between two reads, many lines
// at once), the damage and the jobs read as in one pass, and a reader of
// summaries differs only in the events it let go.
TEST_P(HistoryDamageTest, ReadsTheSameInAnyPieces)
{
    const std::string text = damageSample();
    HistoryReader whole;
    whole.feed(text);
    whole.finish();

    for (const JobDetail detail : {JobDetail::Timeline, JobDetail::Summary}) {
        const std::string expected = digest(whole, detail);
        for (std::size_t at = 0; at <= text.size(); at += 37) {
            HistoryReader pieces(detail);
            pieces.feed(std::string_view(text).substr(0, at));
            pieces.feed(std::string_view(text).substr(at));
            pieces.finish();
            EXPECT_EQ(digest(pieces, JobDetail::Timeline), expected)
                << "cut at byte " << at << (detail == JobDetail::Summary ? ", summaries" : "");
            EXPECT_EQ(pieces.lineCount(), whole.lineCount());
        }
    }
}

// A file of many batches: they are read on threads side by side and followed
// in order. A long job has a line in every batch, and a line in the middle is
// edited. It reads as the same lines fed one at a time.
TEST(HistoryReaderTest, ReadsAFileOfManyBatchesAsLineByLine)
{
    std::string text;
    std::string prev = NO_PREVIOUS_LINE;
    const auto add = [&](const std::string& job, std::int64_t ms, decltype(HistoryRecord::body) body) {
        const std::string line = historyLine(recordText({job, sampleTime(ms), std::move(body)}), prev);
        prev = sha256Hex(line);
        text += line + '\n';
    };
    add("long", 0, runStart({tenMlPerMinute("2"), tenMlPerMinute("2")}));
    for (int i = 0; i < 800; ++i) {
        const std::string job = "j" + std::to_string(i);
        const std::int64_t ms = 1000 * (i + 1);
        add(job, ms, runStart({tenMlPerMinute(std::to_string(i % 9 + 1)), tenMlPerMinute("2")}));
        add(job, ms + 10, JobMotion{Channel::A});
        add("long", ms + 20, JobProgress{Channel::B});
        add(job, ms + 30, JobStatus{Channel::A, "Program Completed"});
        add(job, ms + 40, JobEnd{"completed", {DispensedDose{i, 1.5 * i, false}, std::nullopt}});
    }
    // A millisecond of a line's time changed.
    const std::size_t millisecond = text.find("\"time\":\"", text.size() / 2) + 28;
    text[millisecond] = text[millisecond] == '9' ? '8' : '9';
    ASSERT_GT(text.size(), std::size_t(1) << 20);
    Scratch scratch;
    const std::string path = scratch.file("history.jsonl");
    writeText(path, text);

    HistoryReader batches;
    ASSERT_EQ(batches.readFile(path), std::nullopt);
    batches.finish();
    HistoryReader oneByOne;
    for (const std::string& line : lines(text))
        oneByOne.feed(line + '\n');
    oneByOne.finish();
    EXPECT_EQ(digest(batches), digest(oneByOne));
    ASSERT_EQ(batches.badLines().size(), 1u);
    EXPECT_EQ(batches.badLines()[0].fault, BadLine::Fault::ChainBroken);
    EXPECT_EQ(batches.jobs().size(), 801u);
}

// A write cut short by a power loss leaves a last line without its line end.
// The next writer ends it and chains past it: the reader reports it as torn,
// not as damage, and loses nothing else.
TEST_F(HistorySampleTest, TornLastLineIsEndedAndPassedOver)
{
    const std::string whole = readText(path);
    writeText(path, whole + R"({"job":"d4","type":"end","time":"2026-12-13T08:00:3)");
    {
        HistoryReader reader = readBack();
        ASSERT_EQ(reader.badLines().size(), 1u);
        EXPECT_EQ(reader.badLines()[0].fault, Fault::Torn);
        EXPECT_EQ(reader.badLines()[0].number, 23);
        EXPECT_EQ(reader.firstDamage(), std::nullopt);
    }
    append(path, "e5", 50'000, JobMessage{"next"});
    const auto all = lines(readText(path));
    ASSERT_EQ(all.size(), 24u);
    EXPECT_NE(all[23].find(sha256Hex(all[21])), std::string::npos) << "chains to the last whole line";
    HistoryReader reader = readBack();
    ASSERT_EQ(reader.badLines().size(), 1u);
    EXPECT_EQ(reader.badLines()[0].number, 23);
    EXPECT_EQ(reader.badLines()[0].fault, Fault::Torn);
    EXPECT_EQ(reader.firstDamage(), std::nullopt);
    EXPECT_EQ(reader.jobs().size(), 5u);
    EXPECT_TRUE(reader.findJob("d4")->interrupted());
}

TEST(HistoryFileTest, TornFirstLineChainsToNothing)
{
    Scratch scratch;
    const std::string path = scratch.file("history.jsonl");
    writeText(path, R"({"job":"a1","ty)");
    append(path, "a1", 0, JobMessage{"x"});
    EXPECT_NE(readText(path).find(R"({"job":"a1","ty)" "\n"), std::string::npos);
    HistoryReader reader;
    reader.readFile(path);
    reader.finish();
    ASSERT_EQ(reader.badLines().size(), 1u);
    EXPECT_EQ(reader.badLines()[0].fault, Fault::Torn);
    EXPECT_EQ(reader.lineCount(), 2);
}

TEST(HistoryFileTest, DefaultPathFollowsXdgDataHome)
{
    const char* saved = std::getenv("XDG_DATA_HOME");
    const std::string keep = saved ? saved : "";
    setenv("XDG_DATA_HOME", "/srv/data", 1);
    EXPECT_EQ(defaultHistoryPath(), "/srv/data/Dode Dezezivo Zoru/history.jsonl");
    setenv("XDG_DATA_HOME", "relative", 1);
    EXPECT_EQ(defaultHistoryPath(), std::string(std::getenv("HOME")) + "/.local/share/Dode Dezezivo Zoru/history.jsonl");
    saved ? setenv("XDG_DATA_HOME", keep.c_str(), 1) : unsetenv("XDG_DATA_HOME");
}

TEST(HistoryFileTest, MakesItsFolderForItsUserOnly)
{
    Scratch scratch;
    const std::string path = scratch.file("data/Dode Dezezivo Zoru/history.jsonl");
    append(path, "a1", 0, JobMessage{"x"});
    EXPECT_EQ(std::filesystem::status(scratch.file("data/Dode Dezezivo Zoru")).permissions(),
              std::filesystem::perms::owner_all);
    EXPECT_EQ(lines(readText(path)).size(), 1u);
}

} // namespace
