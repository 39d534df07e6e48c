// The console as the operator first sees it: every control's kind, text, place
// in dialog units and tab order, the lists' items, the window itself.
#include "console_fixture.h"


#include "caption_frame.h"
#include "case_name.h"
#include "dialog_units.h"


namespace Id = ConsoleLayout;

namespace {

// Clock and Status are both framed labels told apart by alignment; Label is an unframed one.
enum class Kind { List, Edit, Label, Clock, Status, Check, Button };

// One addressed control: its test name, layout id, kind, start text, and rectangle in dialog
// units.
struct Expected {
    const char* name;
    int id;
    Kind kind;
    const char* text;
    int x, y, w, h;
};

// Ids are written as literal numbers, so a changed ConsoleLayout constant fails here. Label texts
// keep their blanks exactly, and list and edit texts are left empty because StartValue checks
// those.
const Expected CONTROLS[] = {
    {"SyringeVolumeA", 1000, Kind::List, "", 214, 38, 52, 67},
    {"SyringeDiameterA", 1002, Kind::Edit, "", 214, 56, 52, 15},
    {"FlowRateLabelA", 1003, Kind::Label, "FLOW RATE                                 :", 32, 76, 111, 8},
    {"FlowRateA", 1004, Kind::Edit, "", 160, 76, 52, 15},
    {"FlowUnitA", 1005, Kind::List, "", 214, 76, 52, 54},
    {"TargetLabelA", 1006, Kind::Label, "DURATION / TV     : ", 32, 98, 70, 8},
    {"TargetModeA", 1046, Kind::List, "", 105, 98, 52, 51},
    {"TargetValueA", 1007, Kind::Edit, "", 160, 98, 52, 15},
    {"TargetUnitA", 1013, Kind::List, "", 214, 98, 52, 49},
    {"TimeRemainingA", 1012, Kind::Clock, "00 : 00 : 00 ", 105, 119, 51, 13},
    {"StatusA", 1043, Kind::Status, "Ready", 31, 136, 234, 13},
    {"SyringeVolumeB", 1031, Kind::List, "", 489, 38, 52, 67},
    {"SyringeDiameterB", 1032, Kind::Edit, "", 489, 56, 52, 15},
    {"FlowRateLabelB", 1016, Kind::Label, "FLOW RATE                                 :", 310, 78, 111, 8},
    {"FlowRateB", 1033, Kind::Edit, "", 436, 76, 52, 15},
    {"FlowUnitB", 1035, Kind::List, "", 489, 76, 52, 52},
    {"TargetLabelB", 1017, Kind::Label, "DURATION / TV    :", 310, 100, 66, 8},
    {"TargetModeB", 1047, Kind::List, "", 381, 98, 52, 50},
    {"TargetValueB", 1034, Kind::Edit, "", 436, 98, 52, 15},
    {"TargetUnitB", 1036, Kind::List, "", 490, 98, 52, 42},
    {"TimeRemainingB", 1037, Kind::Clock, "00 : 00 : 00 ", 381, 119, 51, 13},
    {"StatusB", 1042, Kind::Status, "Ready", 307, 136, 234, 13},
    {"ChannelCheckA", 1028, Kind::Check, "SYRINGE PUMP A", 30, 176, 77, 10},
    {"ChannelCheckB", 1029, Kind::Check, "SYRINGE PUMP B", 30, 198, 77, 10},
    {"LoadButton", 1051, Kind::Button, "&LOAD", 116, 183, 50, 19},
    {"SaveAsButton", 1050, Kind::Button, "SAVE &AS", 178, 183, 50, 19},
    {"SaveButton", 1049, Kind::Button, "SA&VE", 240, 183, 50, 19},
    {"HomeButton", 1008, Kind::Button, "&HOME", 302, 183, 50, 19},
    {"RunButton", 1009, Kind::Button, "&RUN", 364, 183, 50, 19},
    {"StopButton", 1010, Kind::Button, "&STOP", 426, 183, 50, 19},
    {"ExitButton", 1011, Kind::Button, "E&XIT", 488, 183, 50, 19},
};

// Reads what the operator sees: a list's current item, an edit's text, a label's text or a
// button's caption. It assumes the widget is of the kind given, since qobject_cast yields null for
// another class.
QString shownText(QWidget* widget, Kind kind)
{
    switch (kind) {
    case Kind::List: return qobject_cast<QComboBox*>(widget)->currentText();
    case Kind::Edit: return qobject_cast<QLineEdit*>(widget)->text();
    case Kind::Label: case Kind::Clock: case Kind::Status: return qobject_cast<QLabel*>(widget)->text();
    case Kind::Check: case Kind::Button: return qobject_cast<QAbstractButton*>(widget)->text();
    }
    // Reached only for a value outside the enum; it gives every path a return.
    return {};
}

// Checks the class and the look that set each kind apart, not just the class.
bool isKind(QWidget* widget, Kind kind)
{
    switch (kind) {
    // A list must not be editable, so the operator can only pick one of its items.
    case Kind::List: return qobject_cast<QComboBox*>(widget) && !qobject_cast<QComboBox*>(widget)->isEditable();
    case Kind::Edit: return qobject_cast<QLineEdit*>(widget);
    // A framed label counts as a clock or status instead, so a plain label must have no frame.
    case Kind::Label: return qobject_cast<QLabel*>(widget) && qobject_cast<QLabel*>(widget)->frameShape() == QFrame::NoFrame;
    case Kind::Clock:
    case Kind::Status: {
        auto* label = qobject_cast<QLabel*>(widget);
        // Clocks are centred and statuses left-aligned; both are sunken and never wrap. The mask
        // drops the vertical part of the alignment before comparing.
        const Qt::Alignment horizontal = kind == Kind::Clock ? Qt::AlignHCenter : Qt::AlignLeft;
        return label && label->frameShadow() == QFrame::Sunken && !label->wordWrap()
            && (label->alignment() & Qt::AlignHorizontal_Mask) == horizontal;
    }
    case Kind::Check: return qobject_cast<QCheckBox*>(widget);
    case Kind::Button: {
        auto* button = qobject_cast<QPushButton*>(widget);
        // No button may be default or auto-default, so Enter in an edit presses no button.
        return button && !button->isDefault() && !button->autoDefault();
    }
    }
    return false;
}

// Collects every item in row order so whole lists can be compared at once.
QStringList items(QComboBox* list)
{
    QStringList all;
    for (int i = 0; i < list->count(); ++i)
        all << list->itemText(i);
    return all;
}

} // namespace

using ConsoleLayoutTest = ConsoleFixture;

// Each CONTROLS entry becomes one test on a freshly shown console.
class AddressedControl : public ConsoleFixture, public testing::WithParamInterface<Expected> {};

TEST_P(AddressedControl, HasItsKindTextAndPlace)
{
    const Expected& e = GetParam();
    // Units come from the console's own font, so the expected pixels follow whatever font it ends
    // up with.
    const DialogUnits units = DialogUnits::of(console->font());
    QWidget* widget = control(e.id);
    ASSERT_NE(widget, nullptr);
    EXPECT_TRUE(isKind(widget, e.kind));
    if (e.kind != Kind::List && e.kind != Kind::Edit) { // those show the start-up values
        EXPECT_EQ(shownText(widget, e.kind).toStdString(), e.text);
    }
    // Converted as DialogUnitsTest shows: x and width by a quarter of the char width, y and height
    // by an eighth of the char height.
    const QRect expected = units.toPixels(e.x, e.y, e.w, e.h);
    EXPECT_EQ(widget->x(), expected.x());
    EXPECT_EQ(widget->y(), expected.y());
    EXPECT_EQ(widget->width(), expected.width());
    if (e.kind != Kind::List) { // a list's height in the table includes its opened list
        EXPECT_EQ(widget->height(), expected.height());
    }
}

INSTANTIATE_TEST_SUITE_P(Controls, AddressedControl, testing::ValuesIn(CONTROLS), CaseName());

struct LabelCase {
    const char* name;
    const char* text;
};

class UnaddressedLabel : public ConsoleFixture, public testing::WithParamInterface<LabelCase> {};

// Labels without an id can only be found by text, so every label of the console is searched; inner
// and trailing blanks must match exactly.
TEST_P(UnaddressedLabel, KeepsItsTextWithBlanks)
{
    QStringList labels;
    for (QLabel* l : console->findChildren<QLabel*>())
        labels << l->text();
    EXPECT_TRUE(labels.contains(QString::fromLatin1(GetParam().text))) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Labels, UnaddressedLabel, testing::Values(
    LabelCase{"SyringeVolume", "SYRINGE VOLUME                      :"},
    LabelCase{"SyringeDiameter", "SYRINGE DIAMETER (mm)          :    "},
    LabelCase{"TimeRemainingA", "TIME REMAINING  :"},
    LabelCase{"TimeRemainingB", "TIME REMAINING :"}), CaseName());

// Five frames in the order findChildren returns them: three with blank captions and the two
// channel names, channel B's with two blanks. Three of them are raised, and no frame takes the
// focus.
TEST_F(ConsoleLayoutTest, UnaddressedFramesKeepTheirCaptionsWithBlanks)
{
    QStringList frames;
    QStringList raised;
    for (CaptionFrame* frame : console->findChildren<CaptionFrame*>()) {
        frames << frame->caption();
        if (frame->isRaised())
            raised << frame->caption();
        EXPECT_EQ(frame->focusPolicy(), Qt::NoFocus);
    }
    EXPECT_EQ(frames, (QStringList{"", "SYRINGE PUMP A", "SYRINGE  PUMP B", "", ""}));
    EXPECT_EQ(raised, (QStringList{"SYRINGE PUMP A", "SYRINGE  PUMP B", ""}));
}

// Every frame must come before every addressed control among the console's children; a control is
// known by its controlId property.
TEST_F(ConsoleLayoutTest, FramesLieBeneathTheControls)
{
    const QObjectList children = console->children();
    // With no frames lastFrame stays -1, and with no controls firstControl stays the child count,
    // so either way the check holds.
    qsizetype lastFrame = -1, firstControl = children.size();
    for (qsizetype i = 0; i < children.size(); ++i) {
        if (qobject_cast<CaptionFrame*>(children[i]))
            lastFrame = i;
        else if (children[i]->property("controlId").isValid())
            firstControl = std::min(firstControl, i);
    }
    EXPECT_LT(lastFrame, firstControl);
}

// The list ends where it began, so the last Tab must wrap from EXIT back to the first list. Each
// Tab goes to whatever has focus, so each step depends on the one before; the message names the
// control focus should have left.
TEST_F(ConsoleLayoutTest, TabVisitsTheInputsInCreationOrder)
{
    const std::vector<int> order = {
        Id::SYRINGE_VOLUME_A, Id::SYRINGE_DIAMETER_A, Id::FLOW_RATE_A, Id::FLOW_UNIT_A, Id::TARGET_MODE_A,
        Id::TARGET_VALUE_A, Id::TARGET_UNIT_A, Id::SYRINGE_VOLUME_B, Id::SYRINGE_DIAMETER_B, Id::FLOW_RATE_B,
        Id::FLOW_UNIT_B, Id::TARGET_MODE_B, Id::TARGET_VALUE_B, Id::TARGET_UNIT_B, Id::CHANNEL_CHECK_A,
        Id::CHANNEL_CHECK_B, Id::LOAD_BUTTON, Id::SAVE_AS_BUTTON, Id::SAVE_BUTTON, Id::HOME_BUTTON,
        Id::RUN_BUTTON, Id::STOP_BUTTON, Id::EXIT_BUTTON, Id::SYRINGE_VOLUME_A,
    };
    for (std::size_t i = 1; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(focusedId(), order[i]) << "after " << order[i - 1];
    }
}

struct ListCase {
    const char* name;
    int id;
    QStringList items;
};

class ListItems : public ConsoleFixture, public testing::WithParamInterface<ListCase> {};

TEST_P(ListItems, AreHeldInOrder)
{
    EXPECT_EQ(items(list(GetParam().id)), GetParam().items);
}

// Volumes are held from smallest to largest.
const QStringList VOLUMES = {"10ul", "25ul", "50ul", "100ul", "250ul", "500ul", "1ml", "2.5ml", "3ml",
                             "5ml", "10ml", "20ml", "30ml", "50ml", "60ml", "100ml", "140ml"};

INSTANTIATE_TEST_SUITE_P(Lists, ListItems, testing::Values(
    ListCase{"SyringeVolumeA", Id::SYRINGE_VOLUME_A, VOLUMES},
    ListCase{"SyringeVolumeB", Id::SYRINGE_VOLUME_B, VOLUMES},
    ListCase{"FlowUnitA", Id::FLOW_UNIT_A, {"ul/hr", "ul/min", "ml/hr", "ml/min"}},
    ListCase{"FlowUnitB", Id::FLOW_UNIT_B, {"ul/hr", "ul/min", "ml/hr", "ml/min"}},
    ListCase{"TargetModeA", Id::TARGET_MODE_A, {"Duration", "T_Volume"}},
    ListCase{"TargetModeB", Id::TARGET_MODE_B, {"Duration", "T_Volume"}},
    ListCase{"TargetUnitA", Id::TARGET_UNIT_A, {"Second", "Minute", "Hour"}},
    ListCase{"TargetUnitB", Id::TARGET_UNIT_B, {"Second", "Minute", "Hour"}}), CaseName());

// Equal minimum and maximum sizes fix the window's size; it has minimise and close buttons but no
// maximise, an 8-point font, and icons at 16 and 32 pixels.
TEST_F(ConsoleLayoutTest, WindowIsAFixedMinimisableDialogWithItsCaption)
{
    const DialogUnits units = DialogUnits::of(console->font());
    EXPECT_EQ(console->windowTitle(), QStringLiteral("VORTELL DODE DEZEZIVO ZORU"));
    // 579 by 235 dialog units; with the 6 by 13 units of DialogUnitsTest that would be 869 by 382
    // pixels.
    EXPECT_EQ(console->size(), QSize(units.toPixelsX(579), units.toPixelsY(235)));
    EXPECT_EQ(console->minimumSize(), console->maximumSize());
    const Qt::WindowFlags flags = console->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_EQ(console->font().pointSize(), 8);
    const QList<QSize> sizes = console->windowIcon().availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(32, 32)));
    EXPECT_TRUE(sizes.contains(QSize(16, 16)));
}

struct StartCase {
    const char* name;
    int id;
    Kind kind;
    const char* text;
};

class StartValue : public ConsoleFixture, public testing::WithParamInterface<StartCase> {};

// Covers the lists and edits whose start text AddressedControl leaves unchecked; diameters and
// target values start empty.
TEST_P(StartValue, IsTheDefault)
{
    const StartCase& c = GetParam();
    EXPECT_EQ(shownText(control(c.id), c.kind), QString::fromLatin1(c.text));
}

INSTANTIATE_TEST_SUITE_P(Controls, StartValue, testing::Values(
    StartCase{"SyringeVolumeA", Id::SYRINGE_VOLUME_A, Kind::List, "10ul"},
    StartCase{"SyringeVolumeB", Id::SYRINGE_VOLUME_B, Kind::List, "10ul"},
    StartCase{"FlowRateA", Id::FLOW_RATE_A, Kind::Edit, "0.001"},
    StartCase{"FlowRateB", Id::FLOW_RATE_B, Kind::Edit, "0.001"},
    StartCase{"SyringeDiameterA", Id::SYRINGE_DIAMETER_A, Kind::Edit, ""},
    StartCase{"SyringeDiameterB", Id::SYRINGE_DIAMETER_B, Kind::Edit, ""},
    StartCase{"TargetValueA", Id::TARGET_VALUE_A, Kind::Edit, ""},
    StartCase{"TargetValueB", Id::TARGET_VALUE_B, Kind::Edit, ""},
    StartCase{"FlowUnitA", Id::FLOW_UNIT_A, Kind::List, "ul/hr"},
    StartCase{"FlowUnitB", Id::FLOW_UNIT_B, Kind::List, "ul/hr"},
    StartCase{"TargetModeA", Id::TARGET_MODE_A, Kind::List, "Duration"},
    StartCase{"TargetModeB", Id::TARGET_MODE_B, Kind::List, "Duration"},
    StartCase{"TargetUnitA", Id::TARGET_UNIT_A, Kind::List, "Minute"},
    StartCase{"TargetUnitB", Id::TARGET_UNIT_B, Kind::List, "Minute"}), CaseName());

TEST_F(ConsoleLayoutTest, StartsWithBothChannelsSelectedAndFocusOnTheFirstList)
{
    EXPECT_EQ(focusedId(), Id::SYRINGE_VOLUME_A);
    EXPECT_TRUE(check(Id::CHANNEL_CHECK_A)->isChecked());
    EXPECT_TRUE(check(Id::CHANNEL_CHECK_B)->isChecked());
    // A fresh session already counts as stopped: stopRequested is set and no run is active.
    EXPECT_TRUE(session().flags().stopRequested);
    EXPECT_FALSE(session().flags().runActive);
}

TEST(DialogUnitsTest, ScalesByAQuarterCharWidthAndAnEighthCharHeight)
{
    const DialogUnits units(6, 13);
    // With char width 6 and height 13: 214 × 6 / 4 = 321, 38 × 13 / 8 gives 62, 52 × 6 / 4 = 78,
    // 67 × 13 / 8 gives 109.
    EXPECT_EQ(units.toPixels(214, 38, 52, 67), QRect(321, 62, 78, 109)); // 61.75 and 108.875 round
    // The height is 235 × 13 / 8 = 381.875, which rounds to 382.
    EXPECT_EQ(units.toPixels(0, 0, 579, 235), QRect(0, 0, 869, 382));   // 868.5 rounds up
}

TEST(DialogFontTest, IsEightPoint)
{
    EXPECT_EQ(dialogFont().pointSize(), 8);
}

// The port start-up must run on the first show only, while the console is still hidden but already
// placed where it will appear.
TEST(ConsoleStartUpTest, PortStartUpRunsOnceOverTheHiddenConsoleBeforeItIsShown)
{
    HeldJobQueue link;
    SessionRig rig(link);
    PumpConsoleDialog console(rig.session);
    int runs = 0;
    bool hiddenDuringStartUp = false;
    QPoint centreDuringStartUp;
    // The callback only counts its runs and records the console's visibility and centre, so the
    // test opens no port and shows no box.
    console.setPortStartUp([&](QWidget& parent) {
        ++runs;
        hiddenDuringStartUp = !parent.isVisible();
        centreDuringStartUp = parent.geometry().center();
    });
    // Showing, hiding and showing again checks that a second show does not run the start-up again.
    console.show();
    console.hide();
    console.show();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(hiddenDuringStartUp);
    // Boxes owned by the hidden console open centred over where it then shows.
    EXPECT_LE((centreDuringStartUp - console.geometry().center()).manhattanLength(), 8);
    EXPECT_TRUE(console.isVisible());
    QApplication::setActiveWindow(&console);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&console));
    // After start-up the first list has the focus, just as in a fixture-built console.
    EXPECT_EQ(QApplication::focusWidget(), console.control(Id::SYRINGE_VOLUME_A));
}
