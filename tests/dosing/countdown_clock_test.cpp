#include <gtest/gtest.h>

#include "countdown_clock.h"
#include "dosing_state.h"
#include "fake_record_exchange.h"

namespace {

using Calls = std::vector<std::string>;

TEST(CountdownClock, DisplayAndSetClock)
{
    struct Case {
        std::uint32_t seconds;
        CountdownClock clock;
        const char* text;
    };
    const Case cases[] = {
        {0, {0, 0, 0}, "00 : 00 : 00"},
        {3600 + 60 + 1, {1, 1, 1}, "01 : 01 : 01"},
        {59, {0, 0, 59}, "00 : 00 : 59"},
        {65535, {18, 12, 15}, "18 : 12 : 15"},
        {100 * 3600, {100, 0, 0}, "100 : 00 : 00"},
        {4294967295u, {1193046, 28, 15}, "1193046 : 28 : 15"},
    };
    for (const auto& row : cases) {
        CountdownClock clock{9, 9, 9};
        PumpChannelSettings settings;
        setClock(clock, settings, row.seconds);
        EXPECT_EQ(clock, row.clock) << row.seconds;
        EXPECT_EQ(settings.timeRemaining, row.text) << row.seconds;
        EXPECT_EQ(displayText(row.clock), row.text);
    }
    EXPECT_STREQ(START_UP_TIME_TEXT, "00 : 00 : 00 ");
}

class ClockFixture : public ::testing::Test {
protected:
    ClockFixture()
    {
        for (auto& control : console.controls)
            applyDefaults(control);
    }

    DosingState state;
    FakeRecordExchange console{state};
};

TEST_F(ClockFixture, TickCountsTheTimersChannelDown)
{
    struct Case {
        int timerId;
        CountdownClock before;
        CountdownClock after;
        const char* shown; // the channel's timeRemaining afterwards
        Calls calls;
    };
    const Case cases[] = {
        {1, {1, 0, 0}, {0, 59, 59}, "00 : 59 : 59", {"read", "write"}},
        {1, {0, 1, 0}, {0, 0, 59}, "00 : 00 : 59", {"read", "write"}},
        {1, {0, 0, 5}, {0, 0, 4}, "00 : 00 : 04", {"read", "write"}},
        {1, {0, 0, 0}, {0, 0, 0}, START_UP_TIME_TEXT, {"read", "write"}},
        {2, {2, 0, 0}, {1, 59, 59}, "01 : 59 : 59", {"read", "write"}},
        {3, {1, 0, 0}, {1, 0, 0}, START_UP_TIME_TEXT, {"read"}},
        {0, {1, 0, 0}, {1, 0, 0}, START_UP_TIME_TEXT, {"read"}},
    };
    for (const auto& row : cases) {
        const Channel channel = row.timerId == 2 ? Channel::B : Channel::A;
        state.clocks = {};
        state.clock(channel) = row.before;
        for (auto& control : console.controls)
            control.timeRemaining = START_UP_TIME_TEXT;
        console.calls.clear();

        tick(state, row.timerId, console);

        EXPECT_EQ(state.clock(channel), row.after) << "timer " << row.timerId;
        EXPECT_EQ(state.record(channel).timeRemaining, row.shown) << "timer " << row.timerId;
        EXPECT_EQ(state.clock(otherChannel(channel)), CountdownClock{}) << "timer " << row.timerId;
        EXPECT_EQ(console.calls, row.calls) << "timer " << row.timerId;
    }
}

TEST_F(ClockFixture, TickWritesBackWhatItRead)
{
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
    previewRemainingTime(state, Channel::A, console);
    tick(state, timerId(Channel::A), console);
    EXPECT_EQ(state.clock(Channel::A), (CountdownClock{0, 4, 59}));
    EXPECT_EQ(a.timeRemaining, "00 : 04 : 59");
}

struct PreviewCase {
    const char* mode;
    const char* value;
    const char* unit;
    const char* flowRate;
    const char* flowUnit;
    const char* shown;
};

TEST_F(ClockFixture, PreviewShowsTheTargetTime)
{
    const char* untouched = "07 : 07 : 07";
    const PreviewCase cases[] = {
        {"Duration", "1.5", "Minute", "1", "ml/hr", "00 : 01 : 00"},
        {"Duration", "19", "Hour", "1", "ml/hr", "19 : 00 : 00"},
        {"Duration", "", "Minute", "1", "ml/hr", "00 : 00 : 00"},
        {"Duration", "-1", "Second", "1", "ml/hr", "1193046 : 28 : 15"},
        {"T_Volume", "1", "ul", "7", "ul/min", "00 : 00 : 09"},
        {"T_Volume", "1", "ml", "0.5", "ml/hr", "02 : 00 : 00"},
        // No value: the clock keeps what it showed.
        {"T_Volume", "1", "ml", "", "ml/hr", untouched},
        {"T_Volume", "1", "Minute", "1", "ml/hr", untouched},
        {"T_Volume", "1e300", "ml", "1", "ml/hr", untouched},
        {"Other", "5", "Minute", "1", "ml/hr", untouched},
    };
    for (const auto& row : cases) {
        auto& control = console.control(Channel::A);
        control.targetMode = row.mode;
        control.targetValue = row.value;
        control.targetUnit = row.unit;
        control.flowRate = row.flowRate;
        control.flowUnit = row.flowUnit;
        control.timeRemaining = untouched;
        state.clock(Channel::A) = {7, 7, 7};
        console.calls.clear();

        previewRemainingTime(state, Channel::A, console);

        EXPECT_EQ(console.calls, (Calls{"read", "write"}));
        EXPECT_EQ(control.timeRemaining, row.shown) << row.mode << ' ' << row.value << ' ' << row.unit;
        EXPECT_EQ(displayText(state.clock(Channel::A)), row.shown);
        EXPECT_EQ(console.control(Channel::B).timeRemaining, START_UP_TIME_TEXT);
    }
}

TEST_F(ClockFixture, ChangeTargetModeSwapsTheUnitListAndRecomputes)
{
    auto& b = console.control(Channel::B);
    b.targetValue = "5";
    b.targetUnit = "Minute";
    b.flowRate = "1";
    b.flowUnit = "ml/hr";

    b.targetMode = "T_Volume";
    changeTargetMode(state, Channel::B, console);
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

TEST_F(ClockFixture, ChangeTargetModeWithoutAValueKeepsTheClock)
{
    struct Case {
        const char* mode;
        const char* flowUnit;
        Calls calls;
        const char* unit;
    };
    const Case cases[] = {
        {"T_Volume", "l/hr", {"read", "refill A ul ml", "write"}, "ml"},
        {"Other", "ml/hr", {"read", "write"}, "Second"},
    };
    for (const auto& row : cases) {
        auto& a = console.control(Channel::A);
        a.targetMode = row.mode;
        a.targetUnit = "Second";
        a.targetValue = "5";
        a.flowRate = "1";
        a.flowUnit = row.flowUnit;
        a.timeRemaining = "03 : 00 : 00";
        state.clock(Channel::A) = {3, 0, 0};
        console.calls.clear();

        changeTargetMode(state, Channel::A, console);

        EXPECT_EQ(console.calls, row.calls) << row.mode;
        EXPECT_EQ(a.targetUnit, row.unit) << row.mode;
        EXPECT_EQ(a.timeRemaining, "03 : 00 : 00") << row.mode;
        EXPECT_EQ(state.clock(Channel::A), (CountdownClock{3, 0, 0})) << row.mode;
    }
}

} // namespace
