// Keys, the Enter chain, the channel check boxes and the close guards, driven as
// the operator drives them.
#include "console_fixture.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialog>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <QVBoxLayout>

#include "case_name.h"
#include "console_key_filter.h"

using namespace ConsoleLayout;

namespace {

// Records the console's LOAD, SAVE and SAVE AS signals.
class RecordingCommands {
public:
    // The connections use a private receiver as context, so they end with the recorder and later
    // tests see none of these lambdas.
    explicit RecordingCommands(PumpConsoleDialog& console)
    {
        QObject::connect(&console, &PumpConsoleDialog::loadClicked, &receiver_, [this] { calls.push_back("load"); });
        QObject::connect(&console, &PumpConsoleDialog::saveClicked, &receiver_, [this] { calls.push_back("save"); });
        QObject::connect(&console, &PumpConsoleDialog::saveAsClicked, &receiver_,
                         [this] { calls.push_back("saveAs"); });
    }
    std::vector<std::string> calls;

private:
    QObject receiver_;
};

// Defaults to the focused widget, which is where the Enter chain last moved the focus.
void pressEnter(QWidget* on = nullptr) { QTest::keyClick(on ? on : QApplication::focusWidget(), Qt::Key_Return); }

} // namespace

using KeyFilterTest = ConsoleFixture;

struct KeyCase {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool permitted;
};

class PermittedKey : public testing::TestWithParam<KeyCase> {};

TEST_P(PermittedKey, IsDecidedByTheKeyAndWhereItSits)
{
    const KeyCase& c = GetParam();
    const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers);
    // Judged from the key and modifiers alone, with no widget. The case's key is printed on
    // failure.
    EXPECT_EQ(isPermittedKey(event), c.permitted) << c.key;
}

// The keypad modifier changes the ruling: a keypad comma is allowed while the main comma is not,
// and Home from the keypad without Num Lock is refused.
INSTANTIATE_TEST_SUITE_P(Keys, PermittedKey, testing::Values(
    KeyCase{"KeypadComma", Qt::Key_Comma, Qt::KeypadModifier, true}, // the keypad's decimal key under a comma layout
    KeyCase{"MainComma", Qt::Key_Comma, Qt::NoModifier, false},
    KeyCase{"KeypadEnter", Qt::Key_Enter, Qt::KeypadModifier, true},
    KeyCase{"Backtab", Qt::Key_Backtab, Qt::ShiftModifier, true},
    KeyCase{"Escape", Qt::Key_Escape, Qt::NoModifier, false},
    KeyCase{"F1", Qt::Key_F1, Qt::NoModifier, false},
    KeyCase{"Insert", Qt::Key_Insert, Qt::NoModifier, false},
    KeyCase{"PageDown", Qt::Key_PageDown, Qt::NoModifier, false},
    KeyCase{"KeypadSevenWithoutNumLock", Qt::Key_Home, Qt::KeypadModifier, false}),
    CaseName());

struct TypingCase {
    const char* name;
    std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys;
    const char* text;
};

void PrintTo(const TypingCase& c, std::ostream* os) { *os << c.name; }

constexpr Qt::KeyboardModifiers NONE = Qt::NoModifier;
constexpr Qt::KeyboardModifiers KEYPAD = Qt::KeypadModifier;

// Minus, plus and slash never reach the edit. Home is refused, so the cursor stays at the end and
// 2 follows 4. Left is allowed, so Delete removes the 2. Ctrl+A selects nothing, so 3 is appended
// to give 93.
const TypingCase TYPING_CASES[] = {
    {"letters", {{Qt::Key_A, NONE}, {Qt::Key_B, NONE}, {Qt::Key_C, NONE}}, ""},
    {"main full stop", {{Qt::Key_1, NONE}, {Qt::Key_Period, NONE}, {Qt::Key_5, NONE}}, "1.5"},
    {"keypad", {{Qt::Key_1, KEYPAD}, {Qt::Key_Period, KEYPAD}, {Qt::Key_5, KEYPAD}}, "1.5"},
    {"minus", {{Qt::Key_Minus, NONE}, {Qt::Key_1, NONE}}, "1"},
    {"plus and slash", {{Qt::Key_Plus, NONE}, {Qt::Key_Slash, NONE}}, ""},
    {"shift with a digit", {{Qt::Key_2, Qt::ShiftModifier}}, "2"},
    {"backspace", {{Qt::Key_7, NONE}, {Qt::Key_8, NONE}, {Qt::Key_Backspace, NONE}}, "7"},
    {"home is ignored", {{Qt::Key_4, NONE}, {Qt::Key_Home, NONE}, {Qt::Key_2, NONE}}, "42"},
    {"delete after left",
     {{Qt::Key_4, NONE}, {Qt::Key_2, NONE}, {Qt::Key_Left, NONE}, {Qt::Key_Delete, NONE}}, "4"},
    {"ctrl with a letter", {{Qt::Key_9, NONE}, {Qt::Key_A, Qt::ControlModifier}, {Qt::Key_3, NONE}}, "93"},
    {"ctrl and alt with a letter", {{Qt::Key_Q, Qt::ControlModifier | Qt::AltModifier}}, ""},
    {"alt with a letter or digit no button has",
     {{Qt::Key_4, NONE}, {Qt::Key_Q, Qt::AltModifier}, {Qt::Key_B, Qt::AltModifier | Qt::ShiftModifier},
      {Qt::Key_7, Qt::AltModifier}}, "4"},
};

class TypingIntoAnEdit : public ConsoleFixture, public testing::WithParamInterface<TypingCase> {};

TEST_P(TypingIntoAnEdit, OnlyDigitsFullStopsAndEditingKeysReachIt)
{
    // Cleared and focused so each case starts from an empty edit.
    edit(FLOW_RATE_A)->clear();
    edit(FLOW_RATE_A)->setFocus();
    for (const auto& [key, modifiers] : GetParam().keys)
        QTest::keyClick(edit(FLOW_RATE_A), key, modifiers);
    EXPECT_EQ(edit(FLOW_RATE_A)->text().toStdString(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(KeyFilter, TypingIntoAnEdit, testing::ValuesIn(TYPING_CASES), CaseName());

TEST_F(KeyFilterTest, PasteShortcutAndComposedTextDoNothing)
{
    QApplication::clipboard()->setText(QStringLiteral("12"));
    edit(TARGET_VALUE_A)->setFocus();
    // Ctrl+V pastes nothing, and the input-method commit below is dropped the same way.
    QTest::keyClick(edit(TARGET_VALUE_A), Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(edit(TARGET_VALUE_A)->text().isEmpty());

    QInputMethodEvent composed; // a dead key and a letter, as an input method delivers them
    composed.setCommitString(QStringLiteral("\u00e2"));
    QApplication::sendEvent(edit(TARGET_VALUE_A), &composed);
    EXPECT_TRUE(edit(TARGET_VALUE_A)->text().isEmpty());
}

TEST_F(KeyFilterTest, AltWithALetterChangesNoList)
{
    list(FLOW_UNIT_A)->setFocus();
    // Alt+M leaves the flow unit list on its start item, ul/hr.
    QTest::keyClick(list(FLOW_UNIT_A), Qt::Key_M, Qt::AltModifier);
    EXPECT_EQ(list(FLOW_UNIT_A)->currentText(), QStringLiteral("ul/hr"));
}

// Text that reaches an edit other than by typing is typed, so the key filter
// sees each character: letters and line breaks are dropped, a comma is the
// decimal point.
const QString PASTED = QStringLiteral("1,5 ten\n2");
// Traced from PASTED: the comma becomes '.', the space is kept, the letters of "ten" and the line
// break are dropped, which gives 1.5 2.
const QString AS_TYPED = QStringLiteral("1.5 2");

TEST_F(KeyFilterTest, PasteFromTheContextMenuIsTyped)
{
    QApplication::clipboard()->setText(PASTED);
    QLineEdit* target = edit(TARGET_VALUE_A);
    target->setFocus();
    QContextMenuEvent menuRequest(QContextMenuEvent::Mouse, QPoint(2, 2), target->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(target, &menuRequest);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QAction* paste = nullptr;
    for (QAction* action : menu->actions()) {
        // Found by a prefix of the translated text, because the action's text may carry a shortcut
        // after the name.
        if (action->text().startsWith(QLineEdit::tr("&Paste")))
            paste = action;
    }
    ASSERT_NE(paste, nullptr);
    ASSERT_TRUE(paste->isEnabled());

    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(paste).center());

    // The menu closes only after the click is handled, so the test waits for it before reading the
    // text.
    EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }, 2000));
    EXPECT_EQ(target->text(), AS_TYPED);
}

TEST_F(KeyFilterTest, MiddleClickPasteOfTheSelectionIsTyped)
{
    QClipboard* clipboard = QApplication::clipboard();
    if (!clipboard->supportsSelection())
        GTEST_SKIP() << "this platform has no selection to paste with the middle button";
    clipboard->setText(PASTED, QClipboard::Selection);
    QLineEdit* target = edit(FLOW_RATE_B);
    target->clear();

    // A middle click pastes the selection at the click point, near the left edge of the cleared
    // edit.
    QTest::mouseClick(target, Qt::MiddleButton, Qt::NoModifier, QPoint(4, target->height() / 2));

    EXPECT_EQ(target->text(), AS_TYPED);
}

TEST_F(KeyFilterTest, DroppedTextIsTypedWhereItIsDropped)
{
    QLineEdit* target = edit(SYRINGE_DIAMETER_A);
    target->setText(QStringLiteral("9"));
    QMimeData dragged;
    dragged.setText(PASTED);
    const QPoint end(target->width() - 2, target->height() / 2);
    // The drop is sent after a drag enter at the same point, as a drag would deliver them.
    QDragEnterEvent enter(end, Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(end), Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);

    QApplication::sendEvent(target, &drop);

    EXPECT_TRUE(drop.isAccepted());
    // Dropped near the right end, after the existing 9, and filtered like typing.
    EXPECT_EQ(target->text(), QStringLiteral("9") + AS_TYPED);
}

struct FocusCase {
    const char* name;
    int id;
};

class EscapeOnAControl : public ConsoleFixture, public testing::WithParamInterface<FocusCase> {};

TEST_P(EscapeOnAControl, NeverClosesTheConsole)
{
    const int id = GetParam().id;
    // Escape is tried on a list, an edit, a check box and a button. None of them may let it close
    // the dialog.
    control(id)->setFocus();
    QTest::keyClick(control(id), Qt::Key_Escape);
    EXPECT_TRUE(console->isVisible()) << id;
}

INSTANTIATE_TEST_SUITE_P(KeyFilter, EscapeOnAControl, testing::Values(
    FocusCase{"SyringeVolumeA", SYRINGE_VOLUME_A},
    FocusCase{"FlowRateA", FLOW_RATE_A},
    FocusCase{"ChannelCheckA", CHANNEL_CHECK_A},
    FocusCase{"ExitButton", EXIT_BUTTON}), CaseName());

TEST_F(KeyFilterTest, AltWithTheUnderlinedLetterPressesTheButton)
{
    RecordingCommands commands(*console);
    // Each key goes to the edit. Alt+L, Alt+A and Alt+V press LOAD, SAVE AS and SAVE, and the edit
    // keeps its start text.
    for (Qt::Key key : {Qt::Key_L, Qt::Key_A, Qt::Key_V}) {
        edit(FLOW_RATE_A)->setFocus();
        QTest::keyClick(edit(FLOW_RATE_A), key, Qt::AltModifier);
    }
    EXPECT_EQ(commands.calls, (std::vector<std::string>{"load", "saveAs", "save"}));
    EXPECT_EQ(edit(FLOW_RATE_A)->text(), QStringLiteral("0.001"));

    edit(FLOW_RATE_A)->setFocus();
    // Alt+X acts like EXIT and closes the console as accepted.
    QTest::keyClick(edit(FLOW_RATE_A), Qt::Key_X, Qt::AltModifier);
    EXPECT_FALSE(console->isVisible());
    EXPECT_EQ(console->result(), QDialog::Accepted);
}

TEST_F(KeyFilterTest, OtherWindowsTakeAllKeys)
{
    QDialog other(console.get());
    auto* field = new QLineEdit(&other);
    (new QVBoxLayout(&other))->addWidget(field);
    other.show();
    field->setFocus();
    // Letters and a minus that a console edit would drop all reach a field in another dialog.
    QTest::keyClicks(field, QStringLiteral("COM-a"));
    EXPECT_EQ(field->text(), QStringLiteral("COM-a"));

    // The context menu of a console edit is a window of its own too.
    QContextMenuEvent menuRequest(QContextMenuEvent::Keyboard, QPoint(2, 2), edit(FLOW_RATE_A)->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(edit(FLOW_RATE_A), &menuRequest);
    QWidget* menu = QApplication::activePopupWidget();
    ASSERT_NE(menu, nullptr);
    // Escape closes the menu, because the console's filter does not take keys in that window.
    QTest::keyClick(menu, Qt::Key_Escape);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

using EnterChainTest = ConsoleFixture;

TEST_F(EnterChainTest, WalksBothPanelsToRunWithoutChangingAnything)
{
    const int chain[] = {SYRINGE_VOLUME_A, SYRINGE_DIAMETER_A, FLOW_RATE_A, FLOW_UNIT_A, TARGET_MODE_A,
                         TARGET_VALUE_A, TARGET_UNIT_A, SYRINGE_VOLUME_B, SYRINGE_DIAMETER_B,
                         FLOW_RATE_B, FLOW_UNIT_B, TARGET_MODE_B, TARGET_VALUE_B, TARGET_UNIT_B, RUN_BUTTON};
    MessageBoxCatcher boxes;
    const auto before = shownNow();
    // Starts at 1 because the focus begins on chain[0]. Each Enter moves one step and opens no
    // list.
    for (std::size_t i = 1; i < std::size(chain); ++i) {
        pressEnter();
        EXPECT_EQ(focusedId(), chain[i]);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    }
    // The Enter walk changes nothing on screen and raises no box.
    EXPECT_EQ(shownNow(), before);
    EXPECT_TRUE(boxes.texts.empty()); // reaching RUN does not press it
}

TEST_F(EnterChainTest, StopsBeforeADisabledControl)
{
    // Unchecking B disables its panel, so Enter on A's last control has nowhere to go and stays.
    QTest::mouseClick(check(CHANNEL_CHECK_B), Qt::LeftButton);
    control(TARGET_UNIT_A)->setFocus();
    pressEnter();
    EXPECT_EQ(focusedId(), TARGET_UNIT_A);

    QTest::mouseClick(check(CHANNEL_CHECK_B), Qt::LeftButton);
    QTest::mouseClick(check(CHANNEL_CHECK_A), Qt::LeftButton);
    control(SYRINGE_VOLUME_B)->setFocus();
    // With B back on and A off, seven Enters go from B's syringe volume through B's six other
    // controls to RUN.
    for (int i = 0; i < 7; ++i)
        pressEnter();
    EXPECT_EQ(focusedId(), RUN_BUTTON);
}

class EnterOutsideTheChain : public ConsoleFixture, public testing::WithParamInterface<FocusCase> {};

// Enter neither toggles a check box nor presses LOAD, SAVE AS or SAVE.
TEST_P(EnterOutsideTheChain, DoesNothing)
{
    RecordingCommands commands(*console);
    const int id = GetParam().id;
    control(id)->setFocus();
    pressEnter();
    EXPECT_EQ(focusedId(), id);
    EXPECT_TRUE(check(CHANNEL_CHECK_A)->isChecked());
    EXPECT_TRUE(check(CHANNEL_CHECK_B)->isChecked());
    EXPECT_TRUE(commands.calls.empty());
}

INSTANTIATE_TEST_SUITE_P(EnterChain, EnterOutsideTheChain, testing::Values(
    FocusCase{"ChannelCheckA", CHANNEL_CHECK_A},
    FocusCase{"ChannelCheckB", CHANNEL_CHECK_B},
    FocusCase{"LoadButton", LOAD_BUTTON},
    FocusCase{"SaveAsButton", SAVE_AS_BUTTON},
    FocusCase{"SaveButton", SAVE_BUTTON}), CaseName());

TEST_F(EnterChainTest, SecondEnterAfterReachingRunRunsIt)
{
    MessageBoxCatcher boxes;
    control(TARGET_UNIT_B)->setFocus();
    pressEnter();
    EXPECT_EQ(focusedId(), RUN_BUTTON);
    EXPECT_TRUE(boxes.texts.empty());
    // The second Enter presses RUN. With the start values, the validation refuses channel A.
    pressEnter();
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{"Please Enter the Valuable Parameters Of Syringe Pump A"}));
}

TEST_F(EnterChainTest, RunsHomeAndStopOnTheirButtons)
{
    control(HOME_BUTTON)->setFocus();
    // Enter on HOME starts one job and sets homeActive. Enter on STOP then sets stopRequested.
    pressEnter();
    EXPECT_EQ(link.jobs.size(), 1u);
    EXPECT_TRUE(session().flags().homeActive);
    EXPECT_FALSE(session().flags().stopRequested);

    control(STOP_BUTTON)->setFocus();
    pressEnter();
    EXPECT_TRUE(session().flags().stopRequested);
}

TEST_F(EnterChainTest, RunsExitOnItsButton)
{
    control(EXIT_BUTTON)->setFocus();
    pressEnter();
    EXPECT_FALSE(console->isVisible());
    EXPECT_EQ(console->result(), QDialog::Accepted);
}

using ChannelSelectionTest = ConsoleFixture;

TEST_F(ChannelSelectionTest, CheckBoxSwitchesItsPanelOnly)
{
    const int panelA[] = {SYRINGE_VOLUME_A, SYRINGE_DIAMETER_A, FLOW_RATE_A, FLOW_UNIT_A, TARGET_VALUE_A,
                          TARGET_UNIT_A, TIME_REMAINING_A, STATUS_A, TARGET_MODE_A};
    const int panelB[] = {SYRINGE_VOLUME_B, SYRINGE_DIAMETER_B, FLOW_RATE_B, FLOW_UNIT_B, TARGET_VALUE_B,
                          TARGET_UNIT_B, TIME_REMAINING_B, STATUS_B, TARGET_MODE_B};
    // Clearing A disables A's panel, but its two labels and its check box stay enabled, and A's
    // record gets selected 0.
    QTest::mouseClick(check(CHANNEL_CHECK_A), Qt::LeftButton);
    for (int id : panelA)
        EXPECT_FALSE(control(id)->isEnabled()) << id;
    for (int id : panelB)
        EXPECT_TRUE(control(id)->isEnabled()) << id;
    for (int id : {FLOW_RATE_LABEL_A, TARGET_LABEL_A, CHANNEL_CHECK_A})
        EXPECT_TRUE(control(id)->isEnabled()) << id;
    EXPECT_EQ(session().state().record(Channel::A).selected, 0);

    check(CHANNEL_CHECK_A)->setFocus();
    // Space rechecks the box and enables A's panel again.
    QTest::keyClick(check(CHANNEL_CHECK_A), Qt::Key_Space);
    EXPECT_TRUE(check(CHANNEL_CHECK_A)->isChecked());
    for (int id : panelA)
        EXPECT_TRUE(control(id)->isEnabled()) << id;
}

// The click reads both panels: every record holds what its controls show.
TEST_F(ChannelSelectionTest, ReadsBothPanels)
{
    typeInto(edit(SYRINGE_DIAMETER_B), QStringLiteral("3"));
    // A click on A's box also reads panel B, so B's record takes the typed 3 and its shown unit,
    // Minute.
    QTest::mouseClick(check(CHANNEL_CHECK_A), Qt::LeftButton);
    EXPECT_EQ(session().state().record(Channel::B).syringeDiameter, "3");
    EXPECT_EQ(session().state().record(Channel::B).targetUnit, "Minute");
}

using CloseGuardTest = ConsoleFixture;

struct ActiveJobCase {
    const char* name;
    JobKind job;
};

class CloseDuringAJob : public ConsoleFixture, public testing::WithParamInterface<ActiveJobCase> {};

TEST_P(CloseDuringAJob, ExitAndCloseAreRefused)
{
    // EXIT and close() each give one warning box captioned with the application name. Alt+F4 sent
    // to a control adds none, and the console stays open.
    startHeldJob(GetParam().job);
    MessageBoxCatcher boxes;
    QTest::mouseClick(button(EXIT_BUTTON), Qt::LeftButton);
    console->close();
    QTest::keyClick(control(SYRINGE_VOLUME_A), Qt::Key_F4, Qt::AltModifier);
    EXPECT_TRUE(console->isVisible());
    ASSERT_EQ(boxes.texts.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(boxes.texts[i], "Please Stop the Running Program");
        EXPECT_EQ(boxes.captions[i], QCoreApplication::applicationName().toStdString());
        EXPECT_EQ(boxes.icons[i], QMessageBox::Warning);
    }
}

INSTANTIATE_TEST_SUITE_P(CloseGuard, CloseDuringAJob, testing::Values(
    ActiveJobCase{"Run", JobKind::Run},
    ActiveJobCase{"Home", JobKind::Home}), CaseName());

TEST_F(CloseGuardTest, ExitAccepts)
{
    // EXIT accepts, and the typed diameter is kept in what the session shows for channel A.
    edit(SYRINGE_DIAMETER_A)->setText(QStringLiteral("4.61"));
    QTest::mouseClick(button(EXIT_BUTTON), Qt::LeftButton);
    EXPECT_EQ(console->result(), QDialog::Accepted);
    EXPECT_EQ(session().shown(Channel::A).value(DIAMETER_FIELD), "4.61");
}

TEST_F(CloseGuardTest, CloseRejects)
{
    edit(SYRINGE_DIAMETER_A)->setText(QStringLiteral("4.61"));
    // Closing rejects the dialog, even with an edit pending.
    console->close();
    EXPECT_FALSE(console->isVisible());
    EXPECT_EQ(console->result(), QDialog::Rejected);
}

struct TypedNumberCase {
    const char* name;
    const char* flowRate;
    const char* targetValue;
    const char* refusal;
};

class RunWithTypedNumbers : public ConsoleFixture, public testing::WithParamInterface<TypedNumberCase> {};

// What RUN sends is what the screen shows: a number typed in two pieces, or a
// Duration count with a fraction, is refused and starts no job.
TEST_P(RunWithTypedNumbers, RefusesATextThatIsNotOneNumber)
{
    MessageBoxCatcher boxes;
    // Only channel A runs, so the refusal can come only from A's typed numbers.
    click(CHANNEL_CHECK_B);
    typeInto(edit(SYRINGE_DIAMETER_A), QStringLiteral("4.6"));
    typeInto(edit(FLOW_RATE_A), QString::fromLatin1(GetParam().flowRate));
    typeInto(edit(TARGET_VALUE_A), QString::fromLatin1(GetParam().targetValue));

    click(RUN_BUTTON);

    // The test waits up to two seconds for the box.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.texts.empty(); }, 2000));
    EXPECT_EQ(boxes.texts, std::vector<std::string>{GetParam().refusal});
    EXPECT_TRUE(link.jobs.empty());
}

// "1 5" is two numbers, not one. A Duration count of 1.5 is not whole. Each case gives exactly one
// box and starts no job.
INSTANTIATE_TEST_SUITE_P(Run, RunWithTypedNumbers, testing::Values(
    TypedNumberCase{"FlowRateInTwoPieces", "1 5", "2", "The flow rate of Syringe Pump A is not a number: \"1 5\"."},
    TypedNumberCase{"MinutesWithAFraction", "15", "1.5", "The target value of Syringe Pump A is not a whole number: \"1.5\"."}),
    CaseName());
