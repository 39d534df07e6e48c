// The two data exchanges between the records and the controls.
#include "console_fixture.h"

#include "case_name.h"

using namespace ConsoleLayout;

using DataExchangeTest = ConsoleFixture;

// The member pointer chooses which record field is written, so one test covers three different
// lists.
struct ListWriteCase {
    const char* name;
    std::string PumpChannelSettings::*field;
    int listId;
    const char* written;
    const char* shown;
};

void PrintTo(const ListWriteCase& c, std::ostream* os) { *os << c.name; }

// A list picks its item by case-blind prefix. For "first from the top", the text "1" selects 10ul,
// the first item from the top that begins with 1. With no match the list keeps its item: "ml"
// leaves Minute. An empty text selects the first item, Second.
const ListWriteCase LIST_WRITE_CASES[] = {
    {.name = "whole text", .field = &PumpChannelSettings::syringeVolume, .listId = SYRINGE_VOLUME_A,
     .written = "2.5ml", .shown = "2.5ml"},
    {.name = "prefix", .field = &PumpChannelSettings::syringeVolume, .listId = SYRINGE_VOLUME_A,
     .written = "10", .shown = "10ul"},
    {.name = "first from the top", .field = &PumpChannelSettings::syringeVolume, .listId = SYRINGE_VOLUME_A,
     .written = "1", .shown = "10ul"},
    {.name = "any letter case", .field = &PumpChannelSettings::flowUnit, .listId = FLOW_UNIT_A,
     .written = "ML/HR", .shown = "ml/hr"},
    {.name = "no match keeps", .field = &PumpChannelSettings::targetUnit, .listId = TARGET_UNIT_A,
     .written = "ml", .shown = "Minute"},
    {.name = "empty selects the first item", .field = &PumpChannelSettings::targetUnit, .listId = TARGET_UNIT_A,
     .written = "", .shown = "Second"},
};

class ListWrite : public ConsoleFixture, public testing::WithParamInterface<ListWriteCase> {};

TEST_P(ListWrite, SelectsTheFirstItemBeginningWithTheTextOrKeepsTheSelection)
{
    const ListWriteCase& c = GetParam();
    // The controls are read first so the record starts from what the screen shows. One field is
    // then overwritten, written out and read back, and what comes back is the shown item, not the
    // written text.
    console->readControls();
    console->state().record(Channel::A).*c.field = c.written;
    console->writeControls();
    EXPECT_EQ(list(c.listId)->currentText().toStdString(), c.shown);
    console->readControls();
    EXPECT_EQ(console->state().record(Channel::A).*c.field, c.shown);
}

INSTANTIATE_TEST_SUITE_P(DataExchange, ListWrite, testing::ValuesIn(LIST_WRITE_CASES), CaseName());

TEST_F(DataExchangeTest, AllEighteenFieldsRoundTrip)
{
    // Nine fields per channel, eighteen in all.
    const PumpChannelSettings a{"50ml", "26.7", "3.5", "ml/min", "T_Volume", "12", "ul", "01 : 02 : 03", 1};
    const PumpChannelSettings b{"3ml", "8.66", "0.25", "ul/min", "Duration", "7", "Hour", "00 : 00 : 09", 0};
    console->state().record(Channel::A) = a;
    console->state().record(Channel::B) = b;
    // Needed before writing: without volume units in A's list, "ul" matches nothing and Minute
    // would be kept.
    console->refillTargetUnits(Channel::A, {"ul", "ml"});
    console->writeControls();
    // The records are cleared so the values can only come back from the controls.
    console->state().record(Channel::A) = {};
    console->state().record(Channel::B) = {};
    console->readControls();
    EXPECT_EQ(console->state().record(Channel::A), a);
    EXPECT_EQ(console->state().record(Channel::B), b);
    EXPECT_EQ(edit(SYRINGE_DIAMETER_B)->text(), QStringLiteral("8.66"));
    EXPECT_EQ(label(TIME_REMAINING_A)->text(), QStringLiteral("01 : 02 : 03"));
    EXPECT_FALSE(check(CHANNEL_CHECK_B)->isChecked());
}

// written goes into selected. recordAfterWrite is what the record and the job bridge hold after
// writeControls, and checked is the box state.
struct CheckWriteCase {
    const char* name;
    int written;
    int recordAfterWrite;
    bool checked;
};

void PrintTo(const CheckWriteCase& c, std::ostream* os) { *os << c.name; }

const CheckWriteCase CHECK_WRITE_CASES[] = {
    {.name = "five", .written = 5, .recordAfterWrite = 0, .checked = false},
    {.name = "minus one", .written = -1, .recordAfterWrite = 0, .checked = false},
    {.name = "zero", .written = 0, .recordAfterWrite = 0, .checked = false},
    {.name = "one", .written = 1, .recordAfterWrite = 1, .checked = true},
    {.name = "two", .written = 2, .recordAfterWrite = 2, .checked = true},
};

class CheckWrite : public ConsoleFixture, public testing::WithParamInterface<CheckWriteCase> {};

TEST_P(CheckWrite, ValuesOutsideZeroToTwoBecomeZero)
{
    const CheckWriteCase& c = GetParam();
    console->state().record(Channel::B).selected = c.written;
    console->writeControls();
    // The write clamps the record itself: 5 and -1 become 0, while 2 stays 2. Reading the box back
    // then gives 1, because a check box knows only checked.
    EXPECT_EQ(console->state().record(Channel::B).selected, c.recordAfterWrite);
    EXPECT_EQ(check(CHANNEL_CHECK_B)->isChecked(), c.checked);
    EXPECT_EQ(console->jobBridge().selected(Channel::B), c.recordAfterWrite);
    console->readControls();
    EXPECT_EQ(console->state().record(Channel::B).selected, c.checked ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(DataExchange, CheckWrite, testing::ValuesIn(CHECK_WRITE_CASES), CaseName());

TEST_F(DataExchangeTest, ReadingRefreshesTheSelectionSeenByJobs)
{
    // setChecked changes the box but runs no exchange, so the bridge still holds the old 1.
    check(CHANNEL_CHECK_A)->setChecked(false);
    EXPECT_EQ(console->jobBridge().selected(Channel::A), 1); // only an exchange updates it
    console->readControls();
    EXPECT_EQ(console->jobBridge().selected(Channel::A), 0);
}

TEST_F(DataExchangeTest, RefilledUnitListHoldsTheNewItemsUntilTheRecordSelectsOne)
{
    // A refill replaces the list with exactly the given items, here two.
    console->refillTargetUnits(Channel::B, {"ul", "ml"});
    ASSERT_EQ(list(TARGET_UNIT_B)->count(), 2);
    EXPECT_EQ(list(TARGET_UNIT_B)->itemText(0), QStringLiteral("ul"));
    EXPECT_EQ(list(TARGET_UNIT_B)->itemText(1), QStringLiteral("ml"));
    console->state().record(Channel::B).targetUnit = "ml";
    console->writeControls();
    EXPECT_EQ(list(TARGET_UNIT_B)->currentText(), QStringLiteral("ml"));
}

TEST_F(DataExchangeTest, WritingTheSameEditTextKeepsTheCursor)
{
    // Writing back the text the edit already shows leaves its cursor at 2.
    edit(FLOW_RATE_A)->setCursorPosition(2);
    console->readControls();
    console->writeControls();
    EXPECT_EQ(edit(FLOW_RATE_A)->cursorPosition(), 2);
}

TEST_F(DataExchangeTest, WritingRaisesNoCheckBoxReaction)
{
    // Unchecking by a write leaves A's panel enabled, so only an operator's click runs the panel
    // switch.
    console->state().record(Channel::A).selected = 0;
    console->writeControls();
    EXPECT_FALSE(check(CHANNEL_CHECK_A)->isChecked());
    EXPECT_TRUE(control(SYRINGE_DIAMETER_A)->isEnabled()); // the panel switch did not run
}
