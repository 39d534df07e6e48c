// The console's lists under a real X server and window manager, driven through
// the server as the operator drives them: the toolkit's popup handling, focus on
// click and focus on wheel all take part, as they do on a desktop.
#include "console_fixture.h"

#include "case_name.h"
#include "x_input.h"

using namespace ConsoleLayout;

namespace {

// Global coordinates are used because XInput places the pointer on the screen rather than within a
// widget.
QPoint centreOf(QWidget* widget) { return widget->mapToGlobal(widget->rect().center()); }

} // namespace

class ConsoleOnX : public ConsoleFixture {
protected:
    void SetUp() override
    {
        // These tests need Qt's X11 platform; under any other platform they stop here.
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        ASSERT_TRUE(input.error().isEmpty()) << input.error().toStdString();
        // The wait for a window manager comes before the base SetUp, because focus on click and
        // window activation depend on it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return input.windowManagerRuns(); }, 10000));
        ConsoleFixture::SetUp();
    }

    // If SetUp stopped before the base SetUp ran, there is no console, and the base TearDown is
    // skipped.
    void TearDown() override
    {
        if (console)
            ConsoleFixture::TearDown();
    }

    // Opens a list with a click on it, as the operator does.
    QWidget* openByClick(int id)
    {
        input.click(centreOf(list(id)));
        // EXPECT rather than ASSERT, since this helper returns a value; a null popup is returned
        // and the caller's ASSERT_NE stops the test.
        EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 5000));
        QWidget* popup = QApplication::activePopupWidget();
        EXPECT_TRUE(popup && QTest::qWaitForWindowExposed(popup));
        return popup;
    }

    static bool listClosed()
    {
        return QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }, 5000);
    }

    XInput input;
};

// before runs ahead of opening the list; pressed is polled for up to 5 s to show that the button's
// action took effect.
struct ButtonWithAListOpenCase {
    const char* name;
    int button;
    std::function<void(PumpConsoleDialog&)> before;
    std::function<bool(PumpConsoleDialog&)> pressed;
};

// gtest prints the case by name in failure messages.
void PrintTo(const ButtonWithAListOpenCase& c, std::ostream* os) { *os << c.name; }

const ButtonWithAListOpenCase BUTTON_CASES[] = {
    {"StopDuringAJob", STOP_BUTTON,
     [](PumpConsoleDialog& console) { ASSERT_TRUE(console.session().home().ok()); },
     [](PumpConsoleDialog& console) { return console.session().flags().stopRequested.load(); }},
    {"Home", HOME_BUTTON, [](PumpConsoleDialog&) {},
     [](PumpConsoleDialog& console) { return console.session().flags().homeActive.load(); }},
    {"Exit", EXIT_BUTTON, [](PumpConsoleDialog&) {},
     [](PumpConsoleDialog& console) { return !console.isVisible(); }},
};

class ButtonWithAListOpen : public ConsoleOnX, public testing::WithParamInterface<ButtonWithAListOpenCase> {};

TEST_P(ButtonWithAListOpen, OneClickClosesTheListAndPressesTheButton)
{
    const ButtonWithAListOpenCase& c = GetParam();
    c.before(*console);
    ASSERT_NE(openByClick(FLOW_UNIT_A), nullptr);

    input.click(centreOf(button(c.button)));

    EXPECT_TRUE(listClosed());
    EXPECT_TRUE(QTest::qWaitFor([&] { return c.pressed(*console); }, 5000));
    // The list keeps ul/hr: the click that closed it picked nothing.
    EXPECT_EQ(list(FLOW_UNIT_A)->currentText(), QStringLiteral("ul/hr"));
}

INSTANTIATE_TEST_SUITE_P(ConsoleOnX, ButtonWithAListOpen, testing::ValuesIn(BUTTON_CASES), CaseName());

TEST_F(ConsoleOnX, EscapeClosesAnOpenListAndDoesNothingElse)
{
    ASSERT_NE(openByClick(FLOW_UNIT_A), nullptr);
    // This key goes through Qt straight to the focus widget, the open list, and only moves the
    // highlight.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down); // moves within the list only
    input.key(KEYSYM_ESCAPE);
    EXPECT_TRUE(listClosed());
    // The highlight moved by Down is not committed when Escape closes the list.
    EXPECT_EQ(list(FLOW_UNIT_A)->currentText(), QStringLiteral("ul/hr"));
    EXPECT_TRUE(console->isVisible());

    // The next Escape, with no list open, does nothing at all.
    input.key(KEYSYM_ESCAPE);
    // The click comes after the second Escape in X's order, so once the focus has moved the Escape
    // has been handled, and the visible console shows it did nothing.
    input.click(centreOf(edit(FLOW_RATE_A)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return focusedId() == FLOW_RATE_A; }, 5000));
    EXPECT_TRUE(console->isVisible());
}

TEST_F(ConsoleOnX, WheelOverAListWithoutTheFocusChangesNothing)
{
    // After the pick, the click moves focus to the flow rate edit, leaving the volume list
    // unfocused under the wheel.
    pick(list(SYRINGE_VOLUME_A), QStringLiteral("100ul"));
    input.click(centreOf(edit(FLOW_RATE_A)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return focusedId() == FLOW_RATE_A; }, 5000));
    const QString flowRate = edit(FLOW_RATE_A)->text();

    input.wheel(centreOf(list(SYRINGE_VOLUME_A)), -1);
    // The wheel reaches the console before this click, which is seen below.
    input.click(centreOf(edit(SYRINGE_DIAMETER_A)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return focusedId() == SYRINGE_DIAMETER_A; }, 5000));

    EXPECT_EQ(list(SYRINGE_VOLUME_A)->currentText(), QStringLiteral("100ul"));
    EXPECT_EQ(edit(FLOW_RATE_A)->text(), flowRate);
}

TEST_F(ConsoleOnX, WheelOverTheFocusedListChangesIt)
{
    pick(list(SYRINGE_VOLUME_A), QStringLiteral("100ul"));
    // pick leaves the focus on the list it changed.
    ASSERT_EQ(focusedId(), SYRINGE_VOLUME_A);
    input.wheel(centreOf(list(SYRINGE_VOLUME_A)), -1);
    // One wheel step down moves from 100ul to the next item, 250ul.
    EXPECT_TRUE(QTest::qWaitFor([&] { return list(SYRINGE_VOLUME_A)->currentText() == QStringLiteral("250ul"); }, 5000));
}

