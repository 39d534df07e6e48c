/*
 * Tests the countdown clock helpers: setClock, displayText, tick, previewRemainingTime and
 * changeTargetMode. setClock splits a second count into hours, minutes and seconds and writes the
 * text to a channel's settings. tick counts down the channel that belongs to a timer id.
 * previewRemainingTime and changeTargetMode work out a clock from a channel's target and flow
 * settings. The fixture pairs a DosingState with a FakeRecordExchange, which logs each read, write
 * and unit-list refill, so the tests can check both the resulting clock and the order of calls.
 */
#include <gtest/gtest.h>

#include "countdown_clock.h"
#include "dosing_state.h"
#include "fake_record_exchange.h"

namespace {

using Calls = std::vector<std::string>;

struct SetClockCase {
    const char* name;
    std::uint32_t seconds;
    CountdownClock clock;
    const char* text;
};

class SetClock : public ::testing::TestWithParam<SetClockCase> {};

TEST_P(SetClock, SplitsTheSecondsAndShowsThem)
{
    const SetClockCase& row = GetParam();
    // The clock starts at 9:9:9 so the row proves every field is overwritten.
    CountdownClock clock{9, 9, 9};
    PumpChannelSettings settings;
    setClock(clock, settings, row.seconds);
    EXPECT_EQ(clock, row.clock);
    EXPECT_EQ(settings.timeRemaining, row.text);
    EXPECT_EQ(displayText(row.clock), row.text);
}

// For example, 65535 s is 18 h with 735 s left, and 735 s is 12 min 15 s. Hours are not capped or
// held to two digits: 4294967295 s is 1193046 h with 1695 s left, which is 28 min 15 s.
INSTANTIATE_TEST_SUITE_P(Seconds, SetClock, ::testing::Values(
    SetClockCase{.name = "Zero",            .seconds = 0,             .clock = {0, 0, 0},        .text = "00 : 00 : 00"},
    SetClockCase{.name = "OneOfEach",       .seconds = 3600 + 60 + 1, .clock = {1, 1, 1},        .text = "01 : 01 : 01"},
    SetClockCase{.name = "SecondsOnly",     .seconds = 59,            .clock = {0, 0, 59},       .text = "00 : 00 : 59"},
    SetClockCase{.name = "RunLimit",        .seconds = 65535,         .clock = {18, 12, 15},     .text = "18 : 12 : 15"},
    SetClockCase{.name = "HundredHours",    .seconds = 100 * 3600,    .clock = {100, 0, 0},      .text = "100 : 00 : 00"},
    SetClockCase{.name = "Largest",         .seconds = 4294967295u,   .clock = {1193046, 28, 15}, .text = "1193046 : 28 : 15"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CountdownClock, StartUpTextHasATrailingBlank)
{
    // The start-up text ends in a blank, so it differs from displayText of a zero clock, which is
    // "00 : 00 : 00".
    EXPECT_STREQ(START_UP_TIME_TEXT, "00 : 00 : 00 ");
}

class ClockFixture : public ::testing::Test {
protected:
    ClockFixture()
    {
        // Each console control starts from its defaults. The tests below rely on these, for
        // example by expecting START_UP_TIME_TEXT on channels they do not touch.
        for (auto& control : console.controls)
            applyDefaults(control);
    }

    DosingState state;
    FakeRecordExchange console{state};
};

struct TickCase {
    const char* name;
    int timerId;
    CountdownClock before;
    CountdownClock after;
    const char* shown; // the channel's timeRemaining afterwards
    Calls calls;
};

class Tick : public ClockFixture, public ::testing::WithParamInterface<TickCase> {};

TEST_P(Tick, CountsTheTimersChannelDown)
{
    const TickCase& row = GetParam();
    // Timer 2 belongs to channel B and any other id is checked against A. The rows show that only
    // id 1 actually moves A.
    const Channel channel = row.timerId == 2 ? Channel::B : Channel::A;
    state.clock(channel) = row.before;

    tick(state, row.timerId, console);

    EXPECT_EQ(state.clock(channel), row.after);
    EXPECT_EQ(state.record(channel).timeRemaining, row.shown);
    // The other channel's clock must stay default-built, which shows tick changes only one clock.
    EXPECT_EQ(state.clock(otherChannel(channel)), CountdownClock{});
    EXPECT_EQ(console.calls, row.calls);
}

// At zero the clock stays at zero and the text shows START_UP_TIME_TEXT. Timers 0 and 3 still read
// the console but never write, and leave both clock and text alone.
INSTANTIATE_TEST_SUITE_P(Clocks, Tick, ::testing::Values(
    TickCase{.name = "HourRollsOver",   .timerId = 1, .before = {1, 0, 0}, .after = {0, 59, 59}, .shown = "00 : 59 : 59",     .calls = {"read", "write"}},
    TickCase{.name = "MinuteRollsOver", .timerId = 1, .before = {0, 1, 0}, .after = {0, 0, 59},  .shown = "00 : 00 : 59",     .calls = {"read", "write"}},
    TickCase{.name = "Seconds",         .timerId = 1, .before = {0, 0, 5}, .after = {0, 0, 4},   .shown = "00 : 00 : 04",     .calls = {"read", "write"}},
    TickCase{.name = "AtZero",          .timerId = 1, .before = {0, 0, 0}, .after = {0, 0, 0},   .shown = START_UP_TIME_TEXT, .calls = {"read", "write"}},
    TickCase{.name = "TimerTwoIsB",     .timerId = 2, .before = {2, 0, 0}, .after = {1, 59, 59}, .shown = "01 : 59 : 59",     .calls = {"read", "write"}},
    TickCase{.name = "TimerThree",      .timerId = 3, .before = {1, 0, 0}, .after = {1, 0, 0},   .shown = START_UP_TIME_TEXT, .calls = {"read"}},
    TickCase{.name = "TimerZero",       .timerId = 0, .before = {1, 0, 0}, .after = {1, 0, 0},   .shown = START_UP_TIME_TEXT, .calls = {"read"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClockFixture, TickWritesBackWhatItRead)
{
    // This edit is made on the console only. Surviving A's tick shows that tick writes back the
    // record it just read, not a stale copy of the state.
    console.control(Channel::B).flowRate = "2.5";
    state.clock(Channel::A) = {0, 0, 2};
    tick(state, timerId(Channel::A), console);
    EXPECT_EQ(console.control(Channel::B).flowRate, "2.5");
    EXPECT_EQ(console.control(Channel::A).timeRemaining, "00 : 00 : 01");
}

TEST_F(ClockFixture, AnEditDuringARunRestartsTheCountdownFromTheNewValue)
{
    auto& a = console.control(Channel::A);
    a.targetValue = "5";
    state.clock(Channel::A) = {0, 1, 30};
    tick(state, timerId(Channel::A), console);
    // After one tick A is at 00:01:29. The preview replaces that with 00:05:00 from the new value
    // of 5, and the next tick takes it to 00:04:59.
    previewRemainingTime(state, Channel::A, console);
    tick(state, timerId(Channel::A), console);
    EXPECT_EQ(state.clock(Channel::A), (CountdownClock{0, 4, 59}));
    EXPECT_EQ(a.timeRemaining, "00 : 04 : 59");
}

struct PreviewCase {
    const char* name;
    const char* mode;
    const char* value;
    const char* unit;
    const char* flowRate;
    const char* flowUnit;
    const char* shown;
};

// The clock is set to this same value as the text, so a row expecting UNTOUCHED shows that both
// the display and the clock were left alone.
const char* const UNTOUCHED = "07 : 07 : 07";

class Preview : public ClockFixture, public ::testing::WithParamInterface<PreviewCase> {};

TEST_P(Preview, ShowsTheTargetTime)
{
    const PreviewCase& row = GetParam();
    auto& control = console.control(Channel::A);
    control.targetMode = row.mode;
    control.targetValue = row.value;
    control.targetUnit = row.unit;
    control.flowRate = row.flowRate;
    control.flowUnit = row.flowUnit;
    control.timeRemaining = UNTOUCHED;
    state.clock(Channel::A) = {7, 7, 7};

    previewRemainingTime(state, Channel::A, console);

    EXPECT_EQ(console.calls, (Calls{"read", "write"}));
    EXPECT_EQ(control.timeRemaining, row.shown);
    EXPECT_EQ(displayText(state.clock(Channel::A)), row.shown);
    EXPECT_EQ(console.control(Channel::B).timeRemaining, START_UP_TIME_TEXT);
}

// Worked values: "1.5" minutes is read as 1 minute. "-1" seconds becomes 4294967295 s, the largest
// clock. 1 ul at 7 ul/min is 60/7 ≈ 8.57 s, shown as 9. 1 ml at 0.5 ml/hr is 2 h. 19 h is shown
// even though it is longer than the 65535 s run limit.
INSTANTIATE_TEST_SUITE_P(Targets, Preview, ::testing::Values(
    PreviewCase{.name = "CountReadAsInteger", .mode = "Duration", .value = "1.5",   .unit = "Minute", .flowRate = "1",   .flowUnit = "ml/hr",  .shown = "00 : 01 : 00"},
    PreviewCase{.name = "BeyondTheRunLimit",  .mode = "Duration", .value = "19",    .unit = "Hour",   .flowRate = "1",   .flowUnit = "ml/hr",  .shown = "19 : 00 : 00"},
    PreviewCase{.name = "BlankValue",         .mode = "Duration", .value = "",      .unit = "Minute", .flowRate = "1",   .flowUnit = "ml/hr",  .shown = "00 : 00 : 00"},
    PreviewCase{.name = "NegativeCount",      .mode = "Duration", .value = "-1",    .unit = "Second", .flowRate = "1",   .flowUnit = "ml/hr",  .shown = "1193046 : 28 : 15"},
    PreviewCase{.name = "VolumeRoundsHalfUp", .mode = "T_Volume", .value = "1",     .unit = "ul",     .flowRate = "7",   .flowUnit = "ul/min", .shown = "00 : 00 : 09"},
    PreviewCase{.name = "Volume",             .mode = "T_Volume", .value = "1",     .unit = "ml",     .flowRate = "0.5", .flowUnit = "ml/hr",  .shown = "02 : 00 : 00"},
    // No value: the clock keeps what it showed.
    PreviewCase{.name = "BlankFlowRate",      .mode = "T_Volume", .value = "1",     .unit = "ml",     .flowRate = "",    .flowUnit = "ml/hr",  .shown = UNTOUCHED},
    PreviewCase{.name = "VolumeWithoutFactor", .mode = "T_Volume", .value = "1",    .unit = "Minute", .flowRate = "1",   .flowUnit = "ml/hr",  .shown = UNTOUCHED},
    PreviewCase{.name = "VolumeBeyond32Bits", .mode = "T_Volume", .value = "1e300", .unit = "ml",     .flowRate = "1",   .flowUnit = "ml/hr",  .shown = UNTOUCHED},
    PreviewCase{.name = "OtherMode",          .mode = "Other",    .value = "5",     .unit = "Minute", .flowRate = "1",   .flowUnit = "ml/hr",  .shown = UNTOUCHED}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClockFixture, ChangeTargetModeSwapsTheUnitListAndRecomputes)
{
    auto& b = console.control(Channel::B);
    b.targetValue = "5";
    b.targetUnit = "Minute";
    b.flowRate = "1";
    b.flowUnit = "ml/hr";

    b.targetMode = "T_Volume";
    changeTargetMode(state, Channel::B, console);
    // Moving to T_Volume refills B's unit list with ul and ml, and the unit lands on ml. With 5 ml
    // at 1 ml/hr the clock shows 5 h. Moving back to Duration gives Minute and 5 min. Channel A
    // stays at start-up text.
    EXPECT_EQ(console.calls, (Calls{"read", "refill B ul ml", "write"}));
    EXPECT_EQ(b.targetUnit, "ml");
    EXPECT_EQ(b.targetValue, "5");
    EXPECT_EQ(b.timeRemaining, "05 : 00 : 00");

    console.calls.clear();
    b.targetMode = "Duration";
    changeTargetMode(state, Channel::B, console);
    EXPECT_EQ(console.calls, (Calls{"read", "refill B Second Minute Hour", "write"}));
    EXPECT_EQ(b.targetUnit, "Minute");
    EXPECT_EQ(b.timeRemaining, "00 : 05 : 00");
    EXPECT_EQ(console.control(Channel::A).timeRemaining, START_UP_TIME_TEXT);
}

struct ModeCase {
    const char* name;
    const char* mode;
    const char* flowUnit;
    Calls calls;
    const char* unit;
};

class ChangeTargetModeWithoutAValue : public ClockFixture, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ChangeTargetModeWithoutAValue, KeepsTheClock)
{
    const ModeCase& row = GetParam();
    auto& a = console.control(Channel::A);
    a.targetMode = row.mode;
    a.targetUnit = "Second";
    a.targetValue = "5";
    a.flowRate = "1";
    a.flowUnit = row.flowUnit;
    a.timeRemaining = "03 : 00 : 00";
    state.clock(Channel::A) = {3, 0, 0};

    changeTargetMode(state, Channel::A, console);

    EXPECT_EQ(console.calls, row.calls);
    EXPECT_EQ(a.targetUnit, row.unit);
    EXPECT_EQ(a.timeRemaining, "03 : 00 : 00");
    EXPECT_EQ(state.clock(Channel::A), (CountdownClock{3, 0, 0}));
}

// An unknown flow unit still refills the list and picks ml, but gives no time, so the clock and
// text keep 03:00:00. An unknown mode skips the refill and keeps the unit "Second".
INSTANTIATE_TEST_SUITE_P(Modes, ChangeTargetModeWithoutAValue, ::testing::Values(
    ModeCase{.name = "VolumeWithUnknownFlowUnit", .mode = "T_Volume", .flowUnit = "l/hr",  .calls = {"read", "refill A ul ml", "write"}, .unit = "ml"},
    ModeCase{.name = "OtherMode",                 .mode = "Other",    .flowUnit = "ml/hr", .calls = {"read", "write"},                   .unit = "Second"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
