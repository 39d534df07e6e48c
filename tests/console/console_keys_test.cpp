// Keys the operator types that must act as meant: a comma in a number, and the
// mnemonics of the command buttons.
#include "console_fixture.h"

#include <tuple>

#include "case_name.h"

using namespace ConsoleLayout;

struct CommaCase {
    const char* name;
    Qt::KeyboardModifiers modifiers;
};

// Lets gtest print a case by its name when a test fails, instead of its raw bytes.
void PrintTo(const CommaCase& c, std::ostream* os) { *os << c.name; }

struct ControlCase {
    const char* name;
    int id;
};

// The number edits of both channels; crossed with both comma kinds they give twelve tests.
const ControlCase NUMBER_EDITS[] = {
    {"SyringeDiameterA", SYRINGE_DIAMETER_A}, {"FlowRateA", FLOW_RATE_A}, {"TargetValueA", TARGET_VALUE_A},
    {"SyringeDiameterB", SYRINGE_DIAMETER_B}, {"FlowRateB", FLOW_RATE_B}, {"TargetValueB", TARGET_VALUE_B},
};

// The comma is typed either plain or with KeypadModifier, as the number pad sends it.
const CommaCase COMMA_CASES[] = {{"main keyboard", Qt::NoModifier}, {"keypad", Qt::KeypadModifier}};

class DecimalComma : public ConsoleFixture, public testing::WithParamInterface<std::tuple<CommaCase, ControlCase>> {};

TEST_P(DecimalComma, EntersTheDecimalPoint)
{
    const Qt::KeyboardModifiers modifiers = std::get<CommaCase>(GetParam()).modifiers;
    const int id = std::get<ControlCase>(GetParam()).id;
    // Cleared first because an edit may already hold a start value, such as 0.001 in the flow
    // rates.
    edit(id)->clear();
    edit(id)->setFocus();
    QTest::keyClick(edit(id), Qt::Key_1, modifiers);
    QTest::keyClick(edit(id), Qt::Key_Comma, modifiers);
    QTest::keyClick(edit(id), Qt::Key_5, modifiers);
    // Typing 1, comma, 5 must read 1.5, so the comma becomes a point whichever keyboard sent it.
    EXPECT_EQ(edit(id)->text(), QStringLiteral("1.5"));
}

INSTANTIATE_TEST_SUITE_P(KeyFilter, DecimalComma,
    testing::Combine(testing::ValuesIn(COMMA_CASES), testing::ValuesIn(NUMBER_EDITS)),
    [](const testing::TestParamInfo<std::tuple<CommaCase, ControlCase>>& info) {
        // Joined with an underscore so each of the twelve combinations gets its own name.
        return caseTestName(std::get<CommaCase>(info.param).name) + "_"
            + caseTestName(std::get<ControlCase>(info.param).name);
    });

class MnemonicWithTheFocusOn : public ConsoleFixture, public testing::WithParamInterface<ControlCase> {};

TEST_P(MnemonicWithTheFocusOn, AltWithTheUnderlinedLetterPressesAtOnce)
{
    const int id = GetParam().id;
    // A fresh session already has stopRequested set, so a held job is started first to clear it;
    // otherwise the check below would pass without the key doing anything.
    startHeldJob();
    control(id)->setFocus();
    // Alt+S is STOP's mnemonic; the focused control, whether an edit, a list or the RUN button,
    // must not swallow it.
    QTest::keyClick(control(id), Qt::Key_S, Qt::AltModifier);
    EXPECT_TRUE(session().flags().stopRequested); // before any event loop runs
    // The stop acts without leaving the button pressed and without taking focus from the control
    // the operator was in.
    EXPECT_FALSE(button(STOP_BUTTON)->isDown());
    EXPECT_EQ(focusedId(), id);
}

INSTANTIATE_TEST_SUITE_P(KeyFilter, MnemonicWithTheFocusOn, testing::Values(
    ControlCase{"FlowRateA", FLOW_RATE_A},
    ControlCase{"SyringeVolumeA", SYRINGE_VOLUME_A},
    ControlCase{"RunButton", RUN_BUTTON}), CaseName());
