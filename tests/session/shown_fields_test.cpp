// The two data exchanges between the records and what the controls show.
#include <gtest/gtest.h>

#include "case_name.h"
#include "dosing_state.h"
#include "shown_fields.h"

namespace {

// The controls as the console starts: the start-up values written.
struct StartedFields {
    StartedFields()
    {
        // The defaults go into the records first because writeFrom copies records to the fields,
        // not the other way.
        for (PumpChannelSettings& record : state.records)
            applyDefaults(record);
        fields.writeFrom(state);
    }
    DosingState state;
    ShownFields fields;
};

// written is put straight into channel A's record; shown is what the list then selects and also
// what reading the fields puts back in the record.
struct ListWriteCase {
    const char* name;
    std::size_t field;
    const char* written;
    const char* shown;
};

void PrintTo(const ListWriteCase& c, std::ostream* os) { *os << c.name; }

// Matching ignores letter case and takes the first item from the top that begins with the text, so
// "1" gets "10ul". A text no item begins with keeps the start-up "Minute", and the empty text,
// which begins every item, picks the first item, "Second".
const ListWriteCase LIST_WRITE_CASES[] = {
    {.name = "whole text", .field = SYRINGE_SIZE_FIELD, .written = "2.5ml", .shown = "2.5ml"},
    {.name = "prefix", .field = SYRINGE_SIZE_FIELD, .written = "10", .shown = "10ul"},
    {.name = "first from the top", .field = SYRINGE_SIZE_FIELD, .written = "1", .shown = "10ul"},
    {.name = "any letter case", .field = FLOW_UNIT_FIELD, .written = "ML/HR", .shown = "ml/hr"},
    {.name = "no match keeps", .field = TARGET_UNIT_FIELD, .written = "ml", .shown = "Minute"},
    {.name = "empty selects the first item", .field = TARGET_UNIT_FIELD, .written = "", .shown = "Second"},
};

class ListWrite : public testing::TestWithParam<ListWriteCase> {};

TEST_P(ListWrite, SelectsTheFirstItemBeginningWithTheTextOrKeepsTheSelection)
{
    const ListWriteCase& c = GetParam();
    StartedFields f;
    // Reading first makes the record equal to what the fields show, so the written text is its
    // only difference.
    f.fields.readInto(f.state);
    // The member pointer from CHANNEL_FIELDS picks which text member of channel A's record is set.
    f.state.record(Channel::A).*CHANNEL_FIELDS[c.field].text = c.written;
    f.fields.writeFrom(f.state);
    EXPECT_EQ(f.fields.channel(Channel::A).value(c.field), c.shown);
    // Reading back proves that the selection kept or chosen reaches the record, not the written
    // text.
    f.fields.readInto(f.state);
    EXPECT_EQ(f.state.record(Channel::A).*CHANNEL_FIELDS[c.field].text, c.shown);
}

INSTANTIATE_TEST_SUITE_P(ShownFields, ListWrite, testing::ValuesIn(LIST_WRITE_CASES), CaseName());

TEST(ShownFieldsTest, AllEighteenFieldsRoundTrip)
{
    StartedFields f;
    const PumpChannelSettings a{"50ml", "26.7", "3.5", "ml/min", "T_Volume", "12", "ul", "01 : 02 : 03", 1};
    const PumpChannelSettings b{"3ml", "8.66", "0.25", "ul/min", "Duration", "7", "Hour", "00 : 00 : 09", 0};
    f.state.record(Channel::A) = a;
    f.state.record(Channel::B) = b;
    // "ul" is not among the start-up target units, so A's list is refilled with it before
    // writeFrom; otherwise the list would keep its selection and the round trip would not match.
    f.fields.refillTargetUnits(Channel::A, {"ul", "ml"});
    f.fields.writeFrom(f.state);
    // Cleared so that matching records afterwards can only come from readInto.
    f.state.record(Channel::A) = {};
    f.state.record(Channel::B) = {};
    f.fields.readInto(f.state);
    EXPECT_EQ(f.state.record(Channel::A), a);
    EXPECT_EQ(f.state.record(Channel::B), b);
    EXPECT_EQ(f.fields.channel(Channel::B).value(DIAMETER_FIELD), "8.66");
    EXPECT_EQ(f.fields.channel(Channel::A).timeRemaining, "01 : 02 : 03");
    EXPECT_EQ(f.fields.channel(Channel::B).value(SELECTION_FIELD), "0");
}

// written is channel B's selection before writeFrom, recordAfterWrite is what writeFrom leaves in
// the record, and checked is whether the field shows "1".
struct CheckWriteCase {
    const char* name;
    int written;
    int recordAfterWrite;
    bool checked;
};

void PrintTo(const CheckWriteCase& c, std::ostream* os) { *os << c.name; }

// By these cases, writeFrom turns any value outside 0 to 2 into 0 in the record and keeps 2 there.
// It shows 2 checked like 1, and readInto then stores 1; e.g. 5 gives 0, unchecked, then 0.
const CheckWriteCase CHECK_WRITE_CASES[] = {
    {.name = "five", .written = 5, .recordAfterWrite = 0, .checked = false},
    {.name = "minus one", .written = -1, .recordAfterWrite = 0, .checked = false},
    {.name = "zero", .written = 0, .recordAfterWrite = 0, .checked = false},
    {.name = "one", .written = 1, .recordAfterWrite = 1, .checked = true},
    {.name = "two", .written = 2, .recordAfterWrite = 2, .checked = true},
};

class CheckWrite : public testing::TestWithParam<CheckWriteCase> {};

TEST_P(CheckWrite, ValuesOutsideZeroToTwoBecomeZero)
{
    const CheckWriteCase& c = GetParam();
    StartedFields f;
    f.state.record(Channel::B).selected = c.written;
    f.fields.writeFrom(f.state);
    EXPECT_EQ(f.state.record(Channel::B).selected, c.recordAfterWrite);
    EXPECT_EQ(f.fields.channel(Channel::B).value(SELECTION_FIELD), c.checked ? "1" : "0");
    f.fields.readInto(f.state);
    EXPECT_EQ(f.state.record(Channel::B).selected, c.checked ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(ShownFields, CheckWrite, testing::ValuesIn(CHECK_WRITE_CASES), CaseName());

TEST(ShownFieldsTest, RefilledUnitListHoldsTheNewItemsUntilTheRecordSelectsOne)
{
    StartedFields f;
    // Refilling leaves no selection, so the value reads empty until writeFrom picks "ml" from the
    // new items.
    f.fields.refillTargetUnits(Channel::B, {"ul", "ml"});
    EXPECT_EQ(f.fields.channel(Channel::B).items[TARGET_UNIT_FIELD], (std::vector<std::string>{"ul", "ml"}));
    EXPECT_EQ(f.fields.channel(Channel::B).value(TARGET_UNIT_FIELD), "");
    f.state.record(Channel::B).targetUnit = "ml";
    f.fields.writeFrom(f.state);
    EXPECT_EQ(f.fields.channel(Channel::B).value(TARGET_UNIT_FIELD), "ml");
}

// Writing the records is no operator's click: the panel stays as it was.
TEST(ShownFieldsTest, WritingRaisesNoCheckBoxReaction)
{
    StartedFields f;
    f.state.record(Channel::A).selected = 0;
    f.fields.writeFrom(f.state);
    EXPECT_EQ(f.fields.channel(Channel::A).value(SELECTION_FIELD), "0");
    // Only the shown value changes here; setting selection 0 through Session::set, by contrast,
    // refuses later changes to that channel's values.
    EXPECT_TRUE(f.fields.channel(Channel::A).panelEnabled);
}

} // namespace
