/*
 * Checks listChoice, which picks the index of the first item that begins with the typed text in
 * any letter case. It also checks the checkbox helpers normalisedSelected, checkBoxTicked and
 * isSelected. The unit lists are copied from FLOW_UNITS, DURATION_UNITS and VOLUME_UNITS, so the
 * expected indices follow those arrays' order. A local syringe list covers prefixes shared by
 * several items.
 */
#include "list_choice.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "pump_channel_settings.h"
#include "units.h"

namespace {

// Ordered so that "1" is a prefix of 10ul, 100ul and 1ml; the expected index 0 shows that the
// earliest item wins, not the shortest or an exact one.
const std::vector<std::string> SYRINGES = {"10ul", "25ul", "50ul", "100ul", "1ml", "2.5ml", "10ml"};

struct ChoiceCase {
    const char* name;
    std::vector<std::string> items;
    std::string text;
    std::optional<std::size_t> chosen;
};

class ListChoice : public ::testing::TestWithParam<ChoiceCase> {};

// The text must match the start of an item. A leading blank is not trimmed, text longer than every
// item matches nothing, and empty text matches the first item of any list that has one.
TEST_P(ListChoice, PicksTheFirstItemBeginningWithTheTextInAnyCase)
{
    EXPECT_EQ(listChoice(GetParam().items, GetParam().text), GetParam().chosen);
}

// The expected indices below depend on these arrays' order, for example ml/min at 3 and ml/hr at 2
// in FLOW_UNITS. Reordering the arrays changes the rows' answers.
const std::vector<std::string> FLOWS(FLOW_UNITS.begin(), FLOW_UNITS.end());
const std::vector<std::string> DURATIONS(DURATION_UNITS.begin(), DURATION_UNITS.end());
const std::vector<std::string> VOLUMES(VOLUME_UNITS.begin(), VOLUME_UNITS.end());

INSTANTIATE_TEST_SUITE_P(Texts, ListChoice, ::testing::Values(
    ChoiceCase{.name = "ExactItem",              .items = FLOWS,     .text = "ml/min", .chosen = 3},
    ChoiceCase{.name = "UpperCaseItem",          .items = FLOWS,     .text = "ML/HR",  .chosen = 2},
    ChoiceCase{.name = "UpperCaseVolumeUnit",    .items = VOLUMES,   .text = "UL",     .chosen = 0},
    ChoiceCase{.name = "PrefixPicksTheFirst",    .items = SYRINGES,  .text = "1",      .chosen = 0},
    ChoiceCase{.name = "PrefixOfALaterItem",     .items = SYRINGES,  .text = "2.",     .chosen = 5},
    ChoiceCase{.name = "OneLetterOfAUnit",       .items = DURATIONS, .text = "s",      .chosen = 0},
    ChoiceCase{.name = "EmptyTextPicksTheFirst", .items = DURATIONS, .text = "",       .chosen = 0},
    ChoiceCase{.name = "LongerThanEveryItem",    .items = VOLUMES,   .text = "mls",    .chosen = std::nullopt},
    ChoiceCase{.name = "NoItemBeginsSo",         .items = DURATIONS, .text = "Sekunde", .chosen = std::nullopt},
    ChoiceCase{.name = "ABlankBeforeTheText",    .items = VOLUMES,   .text = " ml",    .chosen = std::nullopt},
    ChoiceCase{.name = "EmptyList",              .items = {},        .text = "",       .chosen = std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct SelectedCase {
    const char* name;
    int selected;
    int normalised;
    bool ticked;
    bool takesPart;
};

class CheckBoxValue : public ::testing::TestWithParam<SelectedCase> {};

// Only 0, 1 and 2 survive normalisation, and 3 or -1 become 0. The box is ticked for 1 and 2, yet
// only 1 makes the channel take part, so 2 shows ticked without joining a run.
TEST_P(CheckBoxValue, IsNormalisedAndShown)
{
    // Only selected is set, so isSelected is judged on an otherwise default record.
    PumpChannelSettings settings;
    settings.selected = GetParam().selected;
    EXPECT_EQ(normalisedSelected(GetParam().selected), GetParam().normalised);
    EXPECT_EQ(checkBoxTicked(GetParam().selected), GetParam().ticked);
    EXPECT_EQ(isSelected(settings), GetParam().takesPart);
}

INSTANTIATE_TEST_SUITE_P(Values, CheckBoxValue, ::testing::Values(
    SelectedCase{.name = "Zero",     .selected = 0,  .normalised = 0, .ticked = false, .takesPart = false},
    SelectedCase{.name = "One",      .selected = 1,  .normalised = 1, .ticked = true,  .takesPart = true},
    SelectedCase{.name = "Two",      .selected = 2,  .normalised = 2, .ticked = true,  .takesPart = false},
    SelectedCase{.name = "Three",    .selected = 3,  .normalised = 0, .ticked = false, .takesPart = false},
    SelectedCase{.name = "MinusOne", .selected = -1, .normalised = 0, .ticked = false, .takesPart = false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
