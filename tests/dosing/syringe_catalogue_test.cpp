#include <gtest/gtest.h>

#include "dosing_state.h"
#include "fake_record_exchange.h"
#include "syringe_catalogue.h"

namespace {

TEST(SyringeCatalogue, DefaultFlowRates)
{
    struct Case {
        const char* label;
        std::optional<std::string_view> expected;
    };
    const Case cases[] = {
        {"10ul", "0.001"}, {"1ml", "0.083"}, {"50ml", "3.277"}, {"60ml", "2.757"}, {"140ml", "5.746"},
        {"15ml", std::nullopt}, {"10 ml", std::nullopt}, {"10UL", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& row : cases)
        EXPECT_EQ(SyringeCatalogue::defaultFlowRate(row.label), row.expected) << row.label;
    EXPECT_EQ(SyringeCatalogue::ENTRIES.front().label, "10ul");
    EXPECT_EQ(SyringeCatalogue::ENTRIES.back().label, "140ml");
}

TEST(SyringeCatalogue, SelectSyringeReadsAppliesAndWrites)
{
    struct Case {
        const char* label;
        const char* flowRate;
        const char* flowUnit;
    };
    const Case cases[] = {
        {"50ml", "3.277", "ul/hr"},
        {"60ml", "2.757", "ul/hr"},
        {"140ml", "5.746", "ul/hr"},
        {"15ml", "7", "ml/min"},    // unknown label: only the diameter is blanked
        {"10 ml", "7", "ml/min"},
    };
    for (const auto& row : cases) {
        DosingState state;
        FakeRecordExchange console(state);
        for (auto& control : console.controls) {
            applyDefaults(control);
            control.flowRate = "7";
            control.flowUnit = "ml/min";
            control.syringeDiameter = "4.6";
            control.targetMode = "T_Volume";
            control.targetUnit = "ml";
            control.targetValue = "1";
        }
        console.control(Channel::B).syringeVolume = row.label;
        state.clock(Channel::B) = {1, 2, 3};

        selectSyringe(state, Channel::B, console);

        EXPECT_EQ(console.calls, (std::vector<std::string>{"read", "write"})) << row.label;
        const auto& b = console.control(Channel::B);
        EXPECT_EQ(b.flowRate, row.flowRate) << row.label;
        EXPECT_EQ(b.flowUnit, row.flowUnit) << row.label;
        EXPECT_EQ(b.syringeDiameter, "") << row.label;
        EXPECT_EQ(b.timeRemaining, START_UP_TIME_TEXT) << row.label;
        EXPECT_EQ(state.clock(Channel::B), (CountdownClock{1, 2, 3})) << row.label;
        EXPECT_EQ(console.control(Channel::A).syringeDiameter, "4.6") << "the other channel stays";
    }
}

} // namespace
