// The record check: a line is a run history record only when it holds each
// member once, with the writer's type and range, and nothing more. Each case
// edits one record of a small history and chains every line anew, so that
// only the check can find the edit.
#include <gtest/gtest.h>

#include <functional>

#include "history_file.h"
#include "history_reader.h"
#include "history_sample.h"
#include "job_words.h"
#include "sha256_hex.h"

namespace {

// Replaces only the first match and marks the test failed when from is absent, so an edit that no
// longer matches its record cannot go unnoticed.
void replace(std::string& text, const std::string& from, const std::string& to)
{
    const auto at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from << " in " << text;
    text.replace(at, from.size(), to);
}

// Job "a1" runs channel A to completion; job "b2" follows it. Then sequence
// "s3" runs its dose step 1 as job "s4", waits for the operator at step 2 and
// is stopped there.
std::vector<std::string> sampleRecords()
{
    // Channel B's settings in every start of this sample; the end lines give B no dose
    // (std::nullopt).
    const PumpChannelSettings off{"10ul", "", "0.001", "ul/hr", "Duration", "", "Minute", "", 0};
    // The same dose is written twice: by the step job s4 and by the sequence's own end.
    const DispensedDose stepDose{2000, 333.41420353564, false};
    // Times are millisecond offsets passed to sampleTime. A case's record index counts from 0 in
    // this vector: record 3 is a1's end, 6 is b2's end, 7 the sequence start, 9 the step job's
    // start and 11 the sequence's "done" line.
    const std::vector<HistoryRecord> records{
        {"a1", sampleTime(0), runStart({tenMlPerMinute("2"), off})},
        {"a1", sampleTime(110), JobMotion{Channel::A}},
        {"a1", sampleTime(2110), JobStatus{Channel::A, "Program Completed"}},
        {"a1", sampleTime(2200), JobEnd{"completed", {DispensedDose{2000, 333.41420353564, false}, std::nullopt}}},
        {"b2", sampleTime(10'000), runStart({tenMlPerMinute("2"), off})},
        {"b2", sampleTime(10'100), JobMessage{"a message"}},
        {"b2", sampleTime(12'200), JobEnd{"stopped", {DispensedDose{1000, 166.7, false}, std::nullopt}}},
        {"s3", sampleTime(20'000), sequenceStart(2)},
        {"s3", sampleTime(20'010), JobStep{"1", StepState::Running, std::nullopt}},
        {"s4", sampleTime(20'020), stepStart("2", "s3", "1")},
        {"s4", sampleTime(22'100), JobEnd{"completed", {stepDose, std::nullopt}}},
        {"s3", sampleTime(22'110), JobStep{"1", StepState::Done, std::nullopt}},
        {"s3", sampleTime(22'120), JobStep{"2", StepState::WaitingForOperator, "Change the syringe."}},
        {"s3", sampleTime(52'120), JobStep{"2", StepState::StillWaiting, std::nullopt}},
        {"s3", sampleTime(60'000), JobEnd{"stopped", {stepDose, std::nullopt}}},
    };
    // Records are written without chaining, so a case can edit the bare text before chained()
    // links the lines.
    std::vector<std::string> texts;
    for (const HistoryRecord& record : records)
        texts.push_back(recordText(record));
    return texts;
}

// The records as a history, each line chained to the one before.
std::string chained(const std::vector<std::string>& records)
{
    std::string text;
    std::string prev = NO_PREVIOUS_LINE;
    for (const std::string& record : records) {
        const std::string line = historyLine(record, prev);
        // The hash covers the whole written line, prev included, so each line's hash depends on
        // every line before it.
        prev = sha256Hex(line);
        text += line + "\n";
    }
    return text;
}

HistoryReader read(const std::string& text, JobDetail detail = JobDetail::Summary)
{
    // Summary detail unless the caller asks for another; finish is called before any result is
    // read.
    HistoryReader reader(detail);
    reader.feed(text);
    reader.finish();
    return reader;
}

TEST(RecordCheckTest, WhatTheWriterWritesReadsBackAsItWas)
{
    HistoryReader reader = read(chained(sampleRecords()), JobDetail::Timeline);
    // The streamed message is only built on failure, so badLines()[0] is read only when a bad line
    // exists.
    EXPECT_TRUE(reader.badLines().empty()) << reader.badLines()[0].text();
    // jobs() lists jobs in the order their first lines appear: a1, b2, s3, s4.
    const JobSummary& a1 = reader.jobs()[0];
    EXPECT_EQ(*a1.start, runStart({tenMlPerMinute("2"), {"10ul", "", "0.001", "ul/hr", "Duration", "", "Minute", "", 0}}));
    EXPECT_EQ(a1.dispensed[0], (DispensedDose{2000, 333.41420353564, false}));
    // startMs is the start line's time as whole milliseconds since the epoch.
    EXPECT_EQ(a1.startMs, sampleTime(0).time_since_epoch() / std::chrono::milliseconds(1));
    EXPECT_FALSE(a1.damaged);

    const JobSummary& sequence = reader.jobs()[2];
    EXPECT_EQ(*sequence.start, sequenceStart(2));
    EXPECT_EQ(sequence.outcome, "stopped");
    std::vector<std::string> steps;
    for (const JobEvent& event : sequence.events)
        steps.push_back(eventWords(event));
    // The operator's text shows as its own entry right after the wait it belongs to.
    EXPECT_EQ(steps, (std::vector<std::string>{"step 1: running", "step 1: done", "step 2: waiting for the operator",
                                               "operator: Change the syringe."}));
    EXPECT_EQ(*reader.jobs()[3].start, stepStart("2", "s3", "1"));
    // The step job's sequence field reads 2, and s3 sits at index 2 of jobs().
    EXPECT_EQ(reader.jobs()[3].sequence, 2u);
}

// One edit: the record to change, how to change it, and the single bad line and damaged jobs it
// must produce.
struct CheckCase {
    const char* name;
    std::size_t record;  // which record is edited, from 0
    std::function<void(std::string&)> edit;
    BadLine::Fault fault;
    std::string reason;  // NotARecord: what the report says
    // In the order jobs() lists them.
    std::vector<std::string> damagedJobs;

    friend void PrintTo(const CheckCase& c, std::ostream* out) { *out << c.name; }
};

class RecordCheck : public testing::TestWithParam<CheckCase> {};

// The edited line is reported with its number; its job, and no other, shows
// as damaged (a line that is not JSON damages the jobs on both sides of it);
// the listing never shows what the edit made up.
TEST_P(RecordCheck, ReportsTheLineAndDamagesItsJob)
{
    auto records = sampleRecords();
    // The edit comes before chaining, so every prev still matches and the chain cannot be what
    // flags the line.
    GetParam().edit(records[GetParam().record]);
    HistoryReader reader = read(chained(records));
    ASSERT_EQ(reader.badLines().size(), 1u) << reader.badLines()[1].text();
    const BadLine& bad = reader.badLines()[0];
    EXPECT_EQ(bad.number, std::int64_t(GetParam().record + 1));
    EXPECT_EQ(bad.fault, GetParam().fault);
    EXPECT_EQ(bad.reason, GetParam().reason);
    std::vector<std::string> damaged;
    for (const JobSummary& job : reader.jobs()) {
        if (job.damaged)
            damaged.push_back(job.job);
        const bool completed = job.job == "a1" || job.job == "s4";
        // A damaged job must be listed as damaged; the others keep their real outcome: a1 and s4
        // completed, b2 and s3 stopped.
        EXPECT_EQ(jobWords(jobFacts(job), 0).outcome, job.damaged ? "damaged" : completed ? "completed" : "stopped");
        for (const auto& dose : job.dispensed)
            EXPECT_TRUE(!dose || dose->microlitres < 1000) << job.job;
    }
    EXPECT_EQ(damaged, GetParam().damagedJobs);
    EXPECT_EQ(reader.jobs().size(), 4u) << "no job made up, none lost";
}

using Fault = BadLine::Fault;

// A dotted key is an unknown member, not a path into dispensed. A duplicate is caught even when
// nested and is named by its dotted path. 1e300 is refused as not whole, while
// 18446744073709551615 is whole but out of range. lowerBound takes only true or false, so 0 and
// null both fail. Members also depend on the line's kind: once clock is present, status is
// unknown. Operator text is allowed only with, and required by, the waiting state. A sequence
// start takes none of a run's members.
INSTANTIATE_TEST_SUITE_P(Faults, RecordCheck, testing::Values(
    CheckCase{"DottedKeyIsNoPath", 3,
              [](std::string& r) { replace(r, R"("dispensed":)", R"("dispensed.A.volumeUl":12345,"dispensed":)"); },
              Fault::NotARecord, R"(unknown member "dispensed.A.volumeUl")", {"a1"}},
    CheckCase{"DuplicatedOutcome", 6,
              [](std::string& r) { replace(r, R"("outcome":"stopped")", R"("outcome":"stopped","outcome":"completed")"); },
              Fault::NotARecord, R"(member "outcome" twice)", {"b2"}},
    CheckCase{"DuplicatedType", 3, [](std::string& r) { replace(r, R"("type":"end")", R"("type":"end","type":"message")"); },
              Fault::NotARecord, R"(member "type" twice)", {"a1"}},
    CheckCase{"DuplicatedNestedMember", 0,
              [](std::string& r) { replace(r, R"("flowRate":"10",)", R"("flowRate":"10","flowRate":"99",)"); },
              Fault::NotARecord, R"(member "values.A.flowRate" twice)", {"a1"}},
    // simdjson refuses a number beyond a double: the line is no JSON, and the
    // jobs on both sides of it are damaged.
    CheckCase{"VolumeBeyondADouble", 3, [](std::string& r) { replace(r, "333.41420353564", "1e400"); },
              Fault::NotJson, "", {"a1", "b2"}},
    CheckCase{"NegativeVolume", 3, [](std::string& r) { replace(r, "333.41420353564", "-3"); },
              Fault::NotARecord, R"(member "dispensed.A.volumeUl" is out of its range)", {"a1"}},
    CheckCase{"MovedMillisecondsNotWhole", 3, [](std::string& r) { replace(r, R"("movedMilliseconds":2000)", R"("movedMilliseconds":1e300)"); },
              Fault::NotARecord, R"(member "dispensed.A.movedMilliseconds" is not a whole number)", {"a1"}},
    CheckCase{"MovedMillisecondsBeyond64Bits", 3,
              [](std::string& r) { replace(r, R"("movedMilliseconds":2000)", R"("movedMilliseconds":18446744073709551615)"); },
              Fault::NotARecord, R"(member "dispensed.A.movedMilliseconds" is out of its range)", {"a1"}},
    CheckCase{"LowerBoundAsZero", 3, [](std::string& r) { replace(r, R"("lowerBound":false)", R"("lowerBound":0)"); },
              Fault::NotARecord, R"(member "dispensed.A.lowerBound" is not true or false)", {"a1"}},
    CheckCase{"LowerBoundAsNull", 3, [](std::string& r) { replace(r, R"("lowerBound":false)", R"("lowerBound":null)"); },
              Fault::NotARecord, R"(member "dispensed.A.lowerBound" is not true or false)", {"a1"}},
    CheckCase{"LowerBoundMissing", 3, [](std::string& r) { replace(r, R"(,"lowerBound":false)", ""); },
              Fault::NotARecord, R"(member "dispensed.A.lowerBound" missing)", {"a1"}},
    CheckCase{"SelectedAsText", 0, [](std::string& r) { replace(r, R"("selected":1)", R"("selected":"1")"); },
              Fault::NotARecord, R"(member "values.A.selected" is not a whole number)", {"a1"}},
    CheckCase{"UnknownOutcome", 6, [](std::string& r) { replace(r, R"("outcome":"stopped")", R"("outcome":"fine")"); },
              Fault::NotARecord, R"(member "outcome" is out of its range)", {"b2"}},
    CheckCase{"UnknownType", 5, [](std::string& r) { replace(r, R"("type":"message")", R"("type":"note")"); },
              Fault::NotARecord, R"(no known "type")", {"b2"}},
    CheckCase{"StatusWithAClockAndAText", 2, [](std::string& r) { replace(r, R"("status":)", R"("clock":"running","status":)"); },
              Fault::NotARecord, R"(unknown member "status")", {"a1"}},
    CheckCase{"BadTime", 5, [](std::string& r) { replace(r, ".100Z", ".1Z"); },
              Fault::NotARecord, R"(member "time" is out of its range)", {"b2"}},
    CheckCase{"SecondStartOfAJob", 4, [](std::string& r) { replace(r, R"("job":"b2")", R"("job":"a1")"); },
              Fault::NotARecord, "a second start line of job a1", {"a1"}},
    CheckCase{"StepStateAsNumber", 8, [](std::string& r) { replace(r, R"("state":"running")", R"("state":1)"); },
              Fault::NotARecord, R"(member "state" is not a string)", {"s3"}},
    CheckCase{"UnknownStepState", 8, [](std::string& r) { replace(r, R"("state":"running")", R"("state":"sleeping")"); },
              Fault::NotARecord, R"(member "state" is out of its range)", {"s3"}},
    CheckCase{"DuplicatedStepOnASequenceLine", 11, [](std::string& r) { replace(r, R"("step":"1")", R"("step":"1","step":"2")"); },
              Fault::NotARecord, R"(member "step" twice)", {"s3"}},
    CheckCase{"UnknownMemberOnASequenceLine", 11, [](std::string& r) { replace(r, R"("step":)", R"("channel":"A","step":)"); },
              Fault::NotARecord, R"(unknown member "channel")", {"s3"}},
    CheckCase{"OperatorTextOnAnotherState", 11, [](std::string& r) { replace(r, R"("state":"done")", R"("state":"done","text":"x")"); },
              Fault::NotARecord, R"(member "state" is out of its range)", {"s3"}},
    CheckCase{"OperatorWaitWithoutItsText", 12, [](std::string& r) { replace(r, R"(,"text":"Change the syringe.")", ""); },
              Fault::NotARecord, R"(member "state" is out of its range)", {"s3"}},
    CheckCase{"StepCountAsText", 7, [](std::string& r) { replace(r, R"("steps":2)", R"("steps":"2")"); },
              Fault::NotARecord, R"(member "steps" is not a whole number)", {"s3"}},
    CheckCase{"NoStepCount", 7, [](std::string& r) { replace(r, R"("steps":2)", R"("steps":0)"); },
              Fault::NotARecord, R"(member "steps" is out of its range)", {"s3"}},
    CheckCase{"FlowUnitOfAChannelMissing", 7, [](std::string& r) { replace(r, R"(,"B":null)", ""); },
              Fault::NotARecord, R"(member "flowUnits.B" missing)", {"s3"}},
    CheckCase{"SequenceStartWithARunsMember", 7,
              [](std::string& r) { replace(r, R"("name":)", R"("changedSinceLoad":false,"name":)"); },
              Fault::NotARecord, R"(unknown member "changedSinceLoad")", {"s3"}},
    CheckCase{"SequenceWithoutItsFile", 7,
              [](std::string& r) { replace(r, R"("program":"/lab/wash.sequence.json")", R"("program":null)"); },
              Fault::NotARecord, R"(member "program" is not a string)", {"s3"}},
    CheckCase{"StepRunWithoutItsNumber", 9, [](std::string& r) { replace(r, R"(,"step":"1")", ""); },
              Fault::NotARecord, R"(member "step" missing)", {"s4"}},
    CheckCase{"StepRunWithAnEmptyNumber", 9, [](std::string& r) { replace(r, R"("step":"1")", R"("step":"")"); },
              Fault::NotARecord, R"(member "step" is out of its range)", {"s4"}},
    CheckCase{"SequenceLineOfARun", 5,
              [](std::string& r) { replace(r, R"("type":"message")", R"("type":"sequence")");
                                   // Both the type and the members change, so the line is a
                                   // well-formed sequence line and only its job makes it wrong: b2
                                   // started as a run.
                                   replace(r, R"("text":"a message")", R"("step":"1","state":"done")"); },
              Fault::NotARecord, "a sequence line of job b2, which is no sequence", {"b2"}}),
    [](const testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

// Two power cuts in a row: a write cut short, then the next writer's repair
// and line cut short too. The third writer chains past both: both lines are
// torn, none is damage.
TEST(RecordCheckTest, TwoCutsInARowAreTornLines)
{
    Scratch scratch;
    const std::string path = scratch.file("history.jsonl");
    append(path, "a1", 0, runStart({tenMlPerMinute("2"), PumpChannelSettings{}}));
    // A fragment with no newline, as when a write is cut off mid-line.
    writeText(path, readText(path) + R"({"job":"a1","type":"mess)");
    const std::string second = recordText({"a1", sampleTime(10), JobMessage{"second"}});
    // The newline ends the first fragment; then only the first 20 characters of a full record
    // follow, a second cut.
    writeText(path, readText(path) + "\n" + second.substr(0, 20));
    // A complete record follows both cuts.
    append(path, "a1", 20, JobMessage{"third"});
    HistoryReader reader;
    ASSERT_EQ(reader.readFile(path), std::nullopt);
    reader.finish();
    std::vector<std::pair<std::int64_t, Fault>> bad;
    for (const BadLine& line : reader.badLines())
        bad.emplace_back(line.number, line.fault);
    EXPECT_EQ(bad, (std::vector<std::pair<std::int64_t, Fault>>{{2, Fault::Torn}, {3, Fault::Torn}}));
    // Torn lines are no damage: nothing is flagged, a1 stays intact, and its one event comes from
    // the only complete message line.
    EXPECT_EQ(reader.firstDamage(), std::nullopt);
    EXPECT_FALSE(reader.jobs()[0].damaged);
    EXPECT_EQ(reader.jobs()[0].events.size(), 1u);
}

} // namespace
