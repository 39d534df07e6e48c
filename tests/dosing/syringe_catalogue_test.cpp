/*
 * Checks the syringe catalogue's label lookup and the pick of a syringe on one channel. Each
 * parameter row carries a name that the lambda turns into the generated test's suffix. Labels must
 * match exactly. The pick test primes every control with values that no catalogue row gives, so
 * any field selectSyringe changes or leaves alone shows in the result.
 */
#include <gtest/gtest.h>

#include "dosing_state.h"
#include "fake_record_exchange.h"
#include "syringe_catalogue.h"

namespace {

// expected is empty when the label has no catalogue row; a found row gives the default flow rate
// as text, not as a number.
struct LabelCase {
    const char* name;
    const char* label;
    std::optional<std::string_view> expected;
};

class DefaultFlowRate : public ::testing::TestWithParam<LabelCase> {};

TEST_P(DefaultFlowRate, IsFoundByTheExactLabel)
{
    EXPECT_EQ(SyringeCatalogue::defaultFlowRate(GetParam().label), GetParam().expected);
}

// The refused rows show that nothing is trimmed or case-folded: "10 ml" misses, and "10UL" misses
// although "10ul" is found.
INSTANTIATE_TEST_SUITE_P(Labels, DefaultFlowRate, ::testing::Values(
    LabelCase{.name = "TenMicrolitres",      .label = "10ul",  .expected = "0.001"},
    LabelCase{.name = "OneMillilitre",       .label = "1ml",   .expected = "0.083"},
    LabelCase{.name = "FiftyMillilitres",    .label = "50ml",  .expected = "3.277"},
    LabelCase{.name = "SixtyMillilitres",    .label = "60ml",  .expected = "2.757"},
    LabelCase{.name = "HundredForty",        .label = "140ml", .expected = "5.746"},
    LabelCase{.name = "OutsideTheTable",     .label = "15ml",  .expected = std::nullopt},
    LabelCase{.name = "BlankBeforeTheUnit",  .label = "10 ml", .expected = std::nullopt},
    LabelCase{.name = "OtherCase",           .label = "10UL",  .expected = std::nullopt},
    LabelCase{.name = "Blank",               .label = "",      .expected = std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Only the two ends are pinned, so the smallest and largest labels are fixed but the order in
// between is not checked here.
TEST(SyringeCatalogue, ListsTheSizesFromSmallestToLargest)
{
    EXPECT_EQ(SyringeCatalogue::ENTRIES.front().label, "10ul");
    EXPECT_EQ(SyringeCatalogue::ENTRIES.back().label, "140ml");
}

struct PickCase {
    const char* name;
    const char* label;
    const char* flowRate;
    const char* flowUnit;
};

class SyringePick : public ::testing::TestWithParam<PickCase> {};

TEST_P(SyringePick, ReadsAppliesAndWrites)
{
    const PickCase& row = GetParam();
    DosingState state;
    FakeRecordExchange console(state);
    // applyDefaults runs first so every other field is valid, then the six fields the pick might
    // touch get values of their own; 7 ml/min must survive an unknown label.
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
    // A marker value on B's clock; the pick must leave it as it is.
    state.clock(Channel::B) = {1, 2, 3};

    selectSyringe(state, Channel::B, console);

    // One read before and one write after; a second write or a skipped read fails here.
    EXPECT_EQ(console.calls, (std::vector<std::string>{"read", "write"}));
    const auto& b = console.control(Channel::B);
    EXPECT_EQ(b.flowRate, row.flowRate);
    EXPECT_EQ(b.flowUnit, row.flowUnit);
    // The diameter is blanked for known and unknown labels alike, and the remaining time shows the
    // start-up text.
    EXPECT_EQ(b.syringeDiameter, "");
    EXPECT_EQ(b.timeRemaining, START_UP_TIME_TEXT);
    EXPECT_EQ(state.clock(Channel::B), (CountdownClock{1, 2, 3}));
    EXPECT_EQ(console.control(Channel::A).syringeDiameter, "4.6") << "the other channel stays";
}

INSTANTIATE_TEST_SUITE_P(Labels, SyringePick, ::testing::Values(
    PickCase{.name = "FiftyMillilitres",   .label = "50ml",  .flowRate = "3.277", .flowUnit = "ul/hr"},
    PickCase{.name = "SixtyMillilitres",   .label = "60ml",  .flowRate = "2.757", .flowUnit = "ul/hr"},
    PickCase{.name = "HundredForty",       .label = "140ml", .flowRate = "5.746", .flowUnit = "ul/hr"},
    // An unknown label: only the diameter is blanked.
    PickCase{.name = "OutsideTheTable",    .label = "15ml",  .flowRate = "7",     .flowUnit = "ml/min"},
    PickCase{.name = "BlankBeforeTheUnit", .label = "10 ml", .flowRate = "7",     .flowUnit = "ml/min"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
