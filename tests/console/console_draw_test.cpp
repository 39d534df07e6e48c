// The window draws what the session's controls show.
#include "console_fixture.h"

using namespace ConsoleLayout;

using ConsoleDrawTest = ConsoleFixture;

// A channel drawn again (here after a client's pick of its flow unit) keeps
// the cursor of an edit whose text did not change.
TEST_F(ConsoleDrawTest, DrawingTheSameEditTextKeepsTheCursor)
{
    edit(FLOW_RATE_A)->setCursorPosition(2);
    ASSERT_TRUE(session().set(Channel::A, CHANNEL_FIELDS[FLOW_UNIT_FIELD], "ul/min").ok());
    EXPECT_EQ(list(FLOW_UNIT_A)->currentText(), QStringLiteral("ul/min"));
    EXPECT_EQ(edit(FLOW_RATE_A)->cursorPosition(), 2);
}

// A client's change shows in the fields as a hand's would.
TEST_F(ConsoleDrawTest, AClientsChangeShowsAsAHandsWould)
{
    ASSERT_TRUE(session().set(Channel::B, CHANNEL_FIELDS[TARGET_MODE_FIELD], "T_Volume").ok());
    ASSERT_TRUE(session().set(Channel::B, CHANNEL_FIELDS[SELECTION_FIELD], "0").ok());
    EXPECT_EQ(list(TARGET_MODE_B)->currentText(), QStringLiteral("T_Volume"));
    EXPECT_EQ(list(TARGET_UNIT_B)->count(), 2);
    EXPECT_EQ(list(TARGET_UNIT_B)->currentText(), QStringLiteral("ml"));
    EXPECT_FALSE(check(CHANNEL_CHECK_B)->isChecked());
    EXPECT_FALSE(edit(FLOW_RATE_B)->isEnabled());
    EXPECT_TRUE(check(CHANNEL_CHECK_B)->isEnabled());
}
