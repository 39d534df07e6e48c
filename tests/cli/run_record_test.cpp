/*
 * Tests the pieces a run record is written with: jsonString escaping, JsonWriter nesting and
 * commas, rounding of moving time to whole seconds, and the one-line JSON record and text summary
 * built from a RunRecord. The record test feeds a RunTimeline with status, timer and message calls
 * at fixed moments, fills the record's values, plans, times and motion, then compares the exact
 * line. Any change in key order, number format or timestamp rounding shows up there.
 */
#include "run_record.h"

#include <gtest/gtest.h>

#include "dispensed_volume.h"
#include "json_writer.h"

namespace {

using namespace std::chrono;

struct EscapeCase {
    std::string name;
    std::string text;
    std::string json;
};

class JsonStringTest : public testing::TestWithParam<EscapeCase> {};

TEST_P(JsonStringTest, Escapes)
{
    EXPECT_EQ(jsonString(GetParam().text), GetParam().json);
}

const EscapeCase escapeCases[] = {
    {"Plain", "10ml", R"("10ml")"},
    {"QuoteAndBackslash", R"(C:\a "b")", R"("C:\\a \"b\"")"},
    {"LineBreaksAndTab", "a\nb\r\tc", R"("a\nb\r\tc")"},
    {"OtherControlCharacters", std::string("\x01\x1f\x7f", 3), R"("\u0001\u001f\u007f")"},
    {"NulByte", std::string("a\0b", 3), R"("a\u0000b")"},
    {"ValidUtf8StaysAsItIs", "\xc2\xb5l \xe2\x82\xac", "\"\xc2\xb5l \xe2\x82\xac\""},
    {"Latin1ByteBecomesItsCharacter", "\xb5l", R"("\u00b5l")"},
    {"TruncatedSequence", "\xe2\x82", R"("\u00e2\u0082")"},
    {"OverlongSlash", "\xc0\xaf", R"("\u00c0\u00af")"},
    {"Surrogate", "\xed\xa0\x80", R"("\u00ed\u00a0\u0080")"},
};

INSTANTIATE_TEST_SUITE_P(Cases, JsonStringTest, testing::ValuesIn(escapeCases),
                         [](const testing::TestParamInfo<EscapeCase>& info) { return info.param.name; });

TEST(JsonWriterTest, NestsAndSeparates)
{
    JsonWriter json;
    // Separators come from the writer, not the caller: commas go only between siblings, an empty
    // object stays {}, and an infinite double is written as null.
    json.beginObject().key("a").value(1).key("b").beginArray().value(0.5).value(true).value("x").endArray()
        .key("c").beginObject().endObject().key("d").value(std::numeric_limits<double>::infinity()).endObject();
    EXPECT_EQ(json.text(), R"({"a":1,"b":[0.5,true,"x"],"c":{},"d":null})");
}

TEST(DispensedVolumeTest, RoundsTheSpanToWholeSecondsHalfUp)
{
    // Half a second rounds up: 1499 ms gives 1, 1500 ms gives 2, and a negative span is clamped to
    // 0.
    EXPECT_EQ(wholeSeconds(1499ms), 1u);
    EXPECT_EQ(wholeSeconds(1500ms), 2u);
    EXPECT_EQ(wholeSeconds(2s + 499999us), 2u);
    EXPECT_EQ(wholeSeconds(0s), 0u);
    EXPECT_EQ(wholeSeconds(-3s), 0u);
}

// A moment this many seconds after 2026-12-12 18:00:00 UTC.
RunMoment at(double seconds)
{
    // Adding 0.5 ms before truncating to milliseconds rounds to the nearest one, so at(2.06) lands
    // on 2060 ms even if the double falls just below it.
    const auto span = duration_cast<milliseconds>(duration<double>(seconds) + 0.5ms);
    // Both clocks move by the same span, so a moment's steady and wall times stay in step.
    return {steady_clock::time_point(span), system_clock::time_point(1797098400s + span)};
}

TEST(RunRecordTest, HoldsProgramPlansEventsOutcomeAndVolumes)
{
    RunTimeline timeline;
    timeline.statusChanged(Channel::A, "Moving Forward", at(0.01));
    // The timer start and stop calls appear nowhere in the expected events, which hold only status
    // changes and messages.
    timeline.timerStarted(Channel::A, at(0.02));
    timeline.statusChanged(Channel::A, "Program Completed", at(2.03));
    timeline.timerStopped(Channel::A, at(2.04));
    timeline.messageShown("SyringePumpA Program Completed", at(2.05));

    RunRecord record;
    record.programPath = "/lab/a \"b\".txt";
    record.portName = "/dev/ttyUSB0";
    // applyDefaults fills both channels first, so channel B's values in the expected line are the
    // defaults, except selected, which is set to 0 below.
    for (auto& r : record.records)
        applyDefaults(r);
    record.records[0] = {"10ml", "14.5", "100", "ul/min", "Duration", "2", "Second", "00 : 00 : 02", 1};
    record.records[1].selected = 0;
    // Only channel A gets a plan, so the plans object holds A alone; the expected stepValue is not
    // among these three numbers, so runRecordLine works it out from the record.
    record.plans[0] = {22043, 8, 2};
    record.start = at(0);
    record.end = at(2.06);
    record.timeline = &timeline;
    record.outcome = JobOutcome::Completed;
    record.moved[0] = ChannelMotion{2010, false};

    EXPECT_EQ(runRecordLine(record),
              R"({"program":"/lab/a \"b\".txt","port":"/dev/ttyUSB0","values":{)"
              R"("A":{"syringeVolume":"10ml","syringeDiameter":"14.5","flowRate":"100","flowUnit":"ul/min","targetMode":"Duration","targetValue":"2","targetUnit":"Second","selected":1},)"
              R"("B":{"syringeVolume":"10ul","syringeDiameter":"","flowRate":"0.001","flowUnit":"ul/hr","targetMode":"Duration","targetValue":"","targetUnit":"Minute","selected":0}},)"
              R"("plans":{"A":{"stepValue":176342.77225,"timerCount":22043,"prescaler":8,"durationSeconds":2}},)"
              R"("start":"2026-12-12T18:00:00.000Z","end":"2026-12-12T18:00:02.060Z","events":[)"
              R"({"time":"2026-12-12T18:00:00.010Z","channel":"A","status":"Moving Forward"},)"
              R"({"time":"2026-12-12T18:00:02.030Z","channel":"A","status":"Program Completed"},)"
              R"({"time":"2026-12-12T18:00:02.050Z","message":"SyringePumpA Program Completed"}],)"
              R"("outcome":"completed","exitStatus":0,)"
              // 2010 ms moving, kept to the plan's 2 s, at 0.999993 of the rate asked for.
              R"("dispensed":{"A":{"movingMilliseconds":2000,"movingSeconds":2,"volumeUl":3.333310125852501,"lowerBound":false}}})");
    // The summary prints the volume to six significant digits and the moving time to three
    // decimals.
    EXPECT_EQ(dispensedSummary(record), "A: dispensed 3.33331 ul (2.000 s moving)\n");
}

} // namespace
