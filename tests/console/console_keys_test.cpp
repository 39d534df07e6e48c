// Keys the operator types that must act as meant: a comma in a number, and the
// mnemonics of the command buttons.
#include "console_fixture.h"

using DecimalCommaTest = ConsoleFixture;

TEST_F(DecimalCommaTest, CommaEntersTheDecimalPointInEveryEdit)
{
    struct Case {
        const char* name;
        Qt::KeyboardModifiers modifiers;
    };
    const Case cases[] = {{"main keyboard", Qt::NoModifier}, {"keypad", Qt::KeypadModifier}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int id : {1002, 1004, 1007, 1032, 1033, 1034}) {
            SCOPED_TRACE(id);
            edit(id)->clear();
            edit(id)->setFocus();
            QTest::keyClick(edit(id), Qt::Key_1, c.modifiers);
            QTest::keyClick(edit(id), Qt::Key_Comma, c.modifiers);
            QTest::keyClick(edit(id), Qt::Key_5, c.modifiers);
            EXPECT_EQ(edit(id)->text(), QStringLiteral("1.5"));
        }
    }
}

using MnemonicTest = ConsoleFixture;

TEST_F(MnemonicTest, AltWithTheUnderlinedLetterPressesAtOnce)
{
    console->flags().runActive = true;
    console->flags().stopRequested = false;
    for (int id : {1004, 1000, 1009}) {
        SCOPED_TRACE(id);
        console->flags().stopRequested = false;
        control(id)->setFocus();
        QTest::keyClick(control(id), Qt::Key_S, Qt::AltModifier);
        EXPECT_TRUE(console->flags().stopRequested); // before any event loop runs
        EXPECT_FALSE(button(1010)->isDown());
        EXPECT_EQ(focusedId(), id);
    }
}
