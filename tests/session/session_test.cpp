// The session core with no window: its commands, their refusals, and the one
// stream of events a job makes, on a scripted pump.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "case_name.h"
#include "gate.h"
#include "history_recorder.h"
#include "history_writer.h"
#include "scratch_folder.h"
#include "session_rig.h"

namespace {

using namespace std::chrono_literals;

bool reached(Gate& gate, ManualLoop& loop)
{
    auto reached = gate.reached();
    return loop.runUntil([&] { return reached.wait_for(0s) == std::future_status::ready; });
}

struct SetCase {
    const char* name;
    Channel channel;
    std::size_t field;
    std::string text;
    std::optional<std::string> refusal;  // none: taken
    std::size_t shownField;              // where the outcome shows
    std::string shown;                   // what it shows afterwards
};

void PrintTo(const SetCase& c, std::ostream* os) { *os << c.name; }

const SetCase SET_CASES[] = {
    {"CommaIsTheDecimalPoint", Channel::A, FLOW_RATE_FIELD, "1,5", {}, FLOW_RATE_FIELD, "1.5"},
    {"BlanksAreTyped", Channel::A, DIAMETER_FIELD, " 4.6 ", {}, DIAMETER_FIELD, " 4.6 "},
    {"ALetterRefusesTheWholeText", Channel::A, FLOW_RATE_FIELD, "1x",
     "The flow rate of Syringe Pump A cannot take \"1x\": only digits, the decimal point and blanks can be typed.",
     FLOW_RATE_FIELD, "0.001"},
    {"ASignCannotBeTyped", Channel::B, TARGET_VALUE_FIELD, "-5",
     "The target value of Syringe Pump B cannot take \"-5\": only digits, the decimal point and blanks can be typed.",
     TARGET_VALUE_FIELD, ""},
    {"AListTakesTheFirstItemItBegins", Channel::A, FLOW_UNIT_FIELD, "ML/M", {}, FLOW_UNIT_FIELD, "ml/min"},
    {"AnEmptyTextNamesNoItem", Channel::A, FLOW_UNIT_FIELD, "",
     "The flow unit of Syringe Pump A: \"\" is not one of ul/hr, ul/min, ml/hr, ml/min.", FLOW_UNIT_FIELD, "ul/hr"},
    {"AUnitOfTheOtherMode", Channel::B, TARGET_UNIT_FIELD, "ml",
     "The target unit of Syringe Pump B: \"ml\" is not one of Second, Minute, Hour.", TARGET_UNIT_FIELD, "Minute"},
    {"TheSelectionIsZeroOrOne", Channel::A, SELECTION_FIELD, "2",
     "The selection of Syringe Pump A: \"2\" is not 0 or 1.", SELECTION_FIELD, "1"},
    {"ASyringeProposesItsFlowRate", Channel::A, SYRINGE_SIZE_FIELD, "50m", {}, FLOW_RATE_FIELD, "3.277"},
    {"AModeBringsItsUnits", Channel::B, TARGET_MODE_FIELD, "t", {}, TARGET_UNIT_FIELD, "ml"},
};

class SessionSet : public testing::TestWithParam<SetCase> {};

TEST_P(SessionSet, TakesWhatAHandCouldEnterAndRefusesTheRestWhole)
{
    const SetCase& c = GetParam();
    SessionRig rig;
    const ShownChannel before = rig.session.shown(c.channel);
    const CommandResult result = rig.set(c.channel, c.field, c.text);
    EXPECT_EQ(result.refusal, c.refusal);
    EXPECT_EQ(rig.session.shown(c.channel).value(c.shownField), c.shown);
    if (c.refusal) {
        EXPECT_EQ(rig.session.shown(c.channel).values, before.values);
        EXPECT_TRUE(rig.log.lines.empty());
    } else {
        EXPECT_TRUE(rig.log.has(std::string("fields ") + std::string(channelLetter(c.channel))));
    }
}

INSTANTIATE_TEST_SUITE_P(Session, SessionSet, testing::ValuesIn(SET_CASES), CaseName());

TEST(SessionTest, ADeselectedChannelsValuesCannotBeChanged)
{
    SessionRig rig;
    ASSERT_TRUE(rig.set(Channel::B, SELECTION_FIELD, "0").ok());
    EXPECT_EQ(rig.set(Channel::B, FLOW_RATE_FIELD, "5").refusal,
              "The flow rate of Syringe Pump B cannot be changed now: its control is disabled.");
    EXPECT_TRUE(rig.set(Channel::B, SELECTION_FIELD, "1").ok());
    EXPECT_TRUE(rig.set(Channel::B, FLOW_RATE_FIELD, "5").ok());
}

// The run's end is told, and recorded, while its message still waits for OK;
// the session takes a new job only once the message is dismissed.
TEST(SessionTest, ACompletedRunEndsBeforeItsMessageWaits)
{
    ScratchFolder folder;
    SessionRig rig;
    HistoryWriter writer(folder.file("history.jsonl"), {}, "");
    HistoryRecorder recorder(rig.session, writer, {"console", "1", [] { return std::string("/dev/null"); }});
    rig.programA();

    ASSERT_TRUE(rig.session.run().ok());
    ASSERT_TRUE(rig.waitFor("message SyringePumpA Program Completed (waits)"));

    EXPECT_LT(rig.log.indexOf("job_ended completed"), rig.log.indexOf("message SyringePumpA Program Completed (waits)"));
    EXPECT_FALSE(rig.log.has("ready"));
    EXPECT_EQ(rig.session.job(), Session::Job::Run);
    EXPECT_EQ(rig.session.openMessage(), "SyringePumpA Program Completed");
    EXPECT_EQ(rig.session.run().refusal, "One Program Already Running");
    writer.flush();
    EXPECT_NE(readAll(folder.file("history.jsonl")).find(R"("type":"end")"), std::string::npos);
    EXPECT_NE(readAll(folder.file("history.jsonl")).find(R"("outcome":"completed")"), std::string::npos);

    ASSERT_TRUE(rig.session.dismiss().ok());
    ASSERT_TRUE(rig.waitFor("ready"));
    EXPECT_EQ(rig.session.job(), Session::Job::None);
    EXPECT_EQ(rig.session.dismiss().refusal, "No job message is open.");
}

// While a job runs, LOAD, SAVE, RUN and HOME give the job's refusal before
// any other check; the values can still be changed.
TEST(SessionTest, AJobsRefusalsComeFirst)
{
    SessionRig rig;
    rig.programA();
    Gate gate(rig.port, 1s);
    ASSERT_TRUE(rig.session.run().ok());
    ASSERT_TRUE(reached(gate, rig.loop));
    rig.session.holdForOperator(true);
    EXPECT_EQ(rig.session.run().refusal, "One Program Already Running");
    EXPECT_EQ(rig.session.home().refusal, "One Program Already Running");
    EXPECT_EQ(rig.session.load("/no/such.txt", false).refusal, "Please stop the running program before opening a program");
    EXPECT_EQ(rig.session.save(std::nullopt).refusal, "Please stop the running program before saving");
    EXPECT_EQ(rig.session.save("/tmp/x.txt").box, RefusalBox::Notice);
    EXPECT_EQ(rig.set(Channel::A, FLOW_RATE_FIELD, "2").refusal,
              "The console waits for an answer in a dialog on the screen.");
    rig.session.holdForOperator(false);
    EXPECT_TRUE(rig.set(Channel::A, FLOW_RATE_FIELD, "2").ok());
    rig.session.stop();
    gate.release();
    ASSERT_TRUE(rig.waitFor("message Program Terminated (waits)"));
    rig.session.dismiss();
    ASSERT_TRUE(rig.waitFor("ready"));
}

// A channel's countdown runs from its start to its stop: each tick counts that
// channel down a second, and the other channel's clock stays as it was.
TEST(SessionTest, TicksCountTheMovingChannelDown)
{
    SessionRig rig;
    rig.programA();
    rig.set(Channel::A, TARGET_UNIT_FIELD, "Second");
    rig.set(Channel::A, TARGET_VALUE_FIELD, "3");
    Gate gate(rig.port, 500ms);
    ASSERT_TRUE(rig.session.run().ok());
    ASSERT_TRUE(reached(gate, rig.loop));
    ASSERT_TRUE(rig.waitFor("moving A"));
    EXPECT_EQ(rig.session.shown(Channel::A).timeRemaining, "00 : 00 : 03");
    rig.loop.tick(Countdown::A);
    EXPECT_EQ(rig.session.shown(Channel::A).timeRemaining, "00 : 00 : 02");
    EXPECT_TRUE(rig.log.has("remaining A 00 : 00 : 02"));
    EXPECT_FALSE(rig.loop.counting(Countdown::B));
    EXPECT_EQ(rig.session.shown(Channel::B).timeRemaining, "00 : 00 : 00 ");
    rig.session.stop();
    gate.release();
    ASSERT_TRUE(rig.waitFor("stopped A"));
    EXPECT_FALSE(rig.loop.counting(Countdown::A));
    ASSERT_TRUE(rig.waitFor("message Program Terminated (waits)"));
    EXPECT_EQ(rig.session.shown(Channel::A).timeRemaining, "00 : 00 : 02");
}

// The program is going while the job's message waits: nothing waits any
// longer, and the job's end has been told.
TEST(SessionTest, ShutdownReleasesAWaitingMessage)
{
    PumpControllerOptions plungersOut;
    plungersOut.startMm = {1, 1};
    SessionRig rig(plungersOut);
    ASSERT_TRUE(rig.session.home().ok());
    ASSERT_TRUE(rig.waitFor("message Program Completed (waits)"));
    rig.session.shutdown();
    EXPECT_TRUE(rig.log.has("job_ended completed"));
    EXPECT_TRUE(rig.log.has("ready"));
}

// A named LOAD while the values differ from the program last saved or loaded
// needs "discard"; with it the file's values show, as after LOAD.
TEST(SessionTest, LoadOfChangedValuesNeedsDiscard)
{
    SessionRig rig;
    rig.store.files["/p.txt"] = "10ml\n14.5\n1\nml/min\nT_Volume\n2\nml\n1\n10ul\n\n0.001\nul/hr\nDuration\n\nMinute\n0\n";
    rig.set(Channel::A, DIAMETER_FIELD, "3");
    EXPECT_EQ(rig.session.load("/p.txt", false).refusal, "unsaved changes");
    EXPECT_TRUE(rig.session.load("/p.txt", true).ok());
    EXPECT_EQ(rig.session.shown(Channel::A).value(TARGET_UNIT_FIELD), "ml");
    EXPECT_EQ(rig.session.shown(Channel::A).status, "/p.txt");
    EXPECT_EQ(rig.session.load("/q.txt", true).refusal,
              "Could not read the program file\n/q.txt\nNo such file or directory");
}

} // namespace
