// Keys the operator types that must act as meant: a comma in a number, and the
// mnemonics of the command buttons.
#include "console_fixture.h"

#include "case_name.h"

using namespace ConsoleLayout;

struct CommaCase {
    const char* name;
    Qt::KeyboardModifiers modifiers;
};

void PrintTo(const CommaCase& c, std::ostream* os) { *os << c.name; }

const CommaCase COMMA_CASES[] = {{"main keyboard", Qt::NoModifier}, {"keypad", Qt::KeypadModifier}};

class DecimalComma : public ConsoleFixture, public testing::WithParamInterface<CommaCase> {};

TEST_P(DecimalComma, EntersTheDecimalPointInEveryEdit)
{
    const Qt::KeyboardModifiers modifiers = GetParam().modifiers;
    for (int id : {SYRINGE_DIAMETER_A, FLOW_RATE_A, TARGET_VALUE_A, SYRINGE_DIAMETER_B, FLOW_RATE_B,
                   TARGET_VALUE_B}) {
        SCOPED_TRACE(id);
        edit(id)->clear();
        edit(id)->setFocus();
        QTest::keyClick(edit(id), Qt::Key_1, modifiers);
        QTest::keyClick(edit(id), Qt::Key_Comma, modifiers);
        QTest::keyClick(edit(id), Qt::Key_5, modifiers);
        EXPECT_EQ(edit(id)->text(), QStringLiteral("1.5"));
    }
}

INSTANTIATE_TEST_SUITE_P(KeyFilter, DecimalComma, testing::ValuesIn(COMMA_CASES), CaseName());

using MnemonicTest = ConsoleFixture;

TEST_F(MnemonicTest, AltWithTheUnderlinedLetterPressesAtOnce)
{
    console->flags().runActive = true;
    for (int id : {FLOW_RATE_A, SYRINGE_VOLUME_A, RUN_BUTTON}) {
        SCOPED_TRACE(id);
        console->flags().stopRequested = false;
        control(id)->setFocus();
        QTest::keyClick(control(id), Qt::Key_S, Qt::AltModifier);
        EXPECT_TRUE(console->flags().stopRequested); // before any event loop runs
        EXPECT_FALSE(button(STOP_BUTTON)->isDown());
        EXPECT_EQ(focusedId(), id);
    }
}
