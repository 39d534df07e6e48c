// The console as the operator first sees it: every control's kind, text, place
// in dialog units and tab order, the lists' items, the window itself.
#include "console_fixture.h"


#include "caption_frame.h"
#include "dialog_units.h"


namespace Id = ConsoleLayout;

namespace {

enum class Kind { List, Edit, Label, Clock, Status, Check, Button };

struct Expected {
    int id;
    Kind kind;
    const char* text;
    int x, y, w, h;
};

const Expected CONTROLS[] = {
    {1000, Kind::List, "", 214, 38, 52, 67},
    {1002, Kind::Edit, "", 214, 56, 52, 15},
    {1003, Kind::Label, "FLOW RATE                                 :", 32, 76, 111, 8},
    {1004, Kind::Edit, "", 160, 76, 52, 15},
    {1005, Kind::List, "", 214, 76, 52, 54},
    {1006, Kind::Label, "DURATION / TV     : ", 32, 98, 70, 8},
    {1046, Kind::List, "", 105, 98, 52, 51},
    {1007, Kind::Edit, "", 160, 98, 52, 15},
    {1013, Kind::List, "", 214, 98, 52, 49},
    {1012, Kind::Clock, "00 : 00 : 00 ", 105, 119, 51, 13},
    {1043, Kind::Status, "Ready", 31, 136, 234, 13},
    {1031, Kind::List, "", 489, 38, 52, 67},
    {1032, Kind::Edit, "", 489, 56, 52, 15},
    {1016, Kind::Label, "FLOW RATE                                 :", 310, 78, 111, 8},
    {1033, Kind::Edit, "", 436, 76, 52, 15},
    {1035, Kind::List, "", 489, 76, 52, 52},
    {1017, Kind::Label, "DURATION / TV    :", 310, 100, 66, 8},
    {1047, Kind::List, "", 381, 98, 52, 50},
    {1034, Kind::Edit, "", 436, 98, 52, 15},
    {1036, Kind::List, "", 490, 98, 52, 42},
    {1037, Kind::Clock, "00 : 00 : 00 ", 381, 119, 51, 13},
    {1042, Kind::Status, "Ready", 307, 136, 234, 13},
    {1028, Kind::Check, "SYRINGE PUMP A", 30, 176, 77, 10},
    {1029, Kind::Check, "SYRINGE PUMP B", 30, 198, 77, 10},
    {1051, Kind::Button, "&LOAD", 116, 183, 50, 19},
    {1050, Kind::Button, "SAVE &AS", 178, 183, 50, 19},
    {1049, Kind::Button, "SA&VE", 240, 183, 50, 19},
    {1008, Kind::Button, "&HOME", 302, 183, 50, 19},
    {1009, Kind::Button, "&RUN", 364, 183, 50, 19},
    {1010, Kind::Button, "&STOP", 426, 183, 50, 19},
    {1011, Kind::Button, "E&XIT", 488, 183, 50, 19},
};

QString shownText(QWidget* widget, Kind kind)
{
    switch (kind) {
    case Kind::List: return qobject_cast<QComboBox*>(widget)->currentText();
    case Kind::Edit: return qobject_cast<QLineEdit*>(widget)->text();
    case Kind::Label: case Kind::Clock: case Kind::Status: return qobject_cast<QLabel*>(widget)->text();
    case Kind::Check: case Kind::Button: return qobject_cast<QAbstractButton*>(widget)->text();
    }
    return {};
}

bool isKind(QWidget* widget, Kind kind)
{
    switch (kind) {
    case Kind::List: return qobject_cast<QComboBox*>(widget) && !qobject_cast<QComboBox*>(widget)->isEditable();
    case Kind::Edit: return qobject_cast<QLineEdit*>(widget);
    case Kind::Label: return qobject_cast<QLabel*>(widget) && qobject_cast<QLabel*>(widget)->frameShape() == QFrame::NoFrame;
    case Kind::Clock:
    case Kind::Status: {
        auto* label = qobject_cast<QLabel*>(widget);
        const Qt::Alignment horizontal = kind == Kind::Clock ? Qt::AlignHCenter : Qt::AlignLeft;
        return label && label->frameShadow() == QFrame::Sunken && !label->wordWrap()
            && (label->alignment() & Qt::AlignHorizontal_Mask) == horizontal;
    }
    case Kind::Check: return qobject_cast<QCheckBox*>(widget);
    case Kind::Button: {
        auto* button = qobject_cast<QPushButton*>(widget);
        return button && !button->isDefault() && !button->autoDefault();
    }
    }
    return false;
}

QStringList items(QComboBox* list)
{
    QStringList all;
    for (int i = 0; i < list->count(); ++i)
        all << list->itemText(i);
    return all;
}

} // namespace

using ConsoleLayoutTest = ConsoleFixture;

TEST_F(ConsoleLayoutTest, EveryAddressedControlHasItsKindTextAndPlace)
{
    const DialogUnits units = DialogUnits::of(console->font());
    for (const Expected& e : CONTROLS) {
        SCOPED_TRACE(e.id);
        QWidget* widget = control(e.id);
        ASSERT_NE(widget, nullptr);
        EXPECT_TRUE(isKind(widget, e.kind));
        if (e.kind != Kind::List && e.kind != Kind::Edit) { // those show the start-up values
            EXPECT_EQ(shownText(widget, e.kind).toStdString(), e.text);
        }
        const QRect expected = units.toPixels(e.x, e.y, e.w, e.h);
        EXPECT_EQ(widget->x(), expected.x());
        EXPECT_EQ(widget->y(), expected.y());
        EXPECT_EQ(widget->width(), expected.width());
        if (e.kind != Kind::List) { // a list's height in the table includes its opened list
            EXPECT_EQ(widget->height(), expected.height());
        }
    }
}

TEST_F(ConsoleLayoutTest, UnaddressedLabelsAndFramesKeepTheirTextsWithBlanks)
{
    QStringList labels;
    for (QLabel* l : console->findChildren<QLabel*>())
        labels << l->text();
    for (const char* text : {"SYRINGE VOLUME                      :", "SYRINGE DIAMETER (mm)          :    ",
                             "TIME REMAINING  :", "TIME REMAINING :"})
        EXPECT_TRUE(labels.contains(QString::fromLatin1(text))) << text;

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

TEST_F(ConsoleLayoutTest, FramesLieBeneathTheControls)
{
    const QObjectList children = console->children();
    qsizetype lastFrame = -1, firstControl = children.size();
    for (qsizetype i = 0; i < children.size(); ++i) {
        if (qobject_cast<CaptionFrame*>(children[i]))
            lastFrame = i;
        else if (children[i]->property("controlId").isValid())
            firstControl = std::min(firstControl, i);
    }
    EXPECT_LT(lastFrame, firstControl);
}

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

TEST_F(ConsoleLayoutTest, ListsHoldTheirItemsInOrder)
{
    const QStringList volumes = {"10ul", "25ul", "50ul", "100ul", "250ul", "500ul", "1ml", "2.5ml", "3ml",
                                 "5ml", "10ml", "20ml", "30ml", "50ml", "60ml", "100ml", "140ml"};
    const std::pair<int, QStringList> lists[] = {
        {Id::SYRINGE_VOLUME_A, volumes}, {Id::SYRINGE_VOLUME_B, volumes},
        {Id::FLOW_UNIT_A, {"ul/hr", "ul/min", "ml/hr", "ml/min"}},
        {Id::FLOW_UNIT_B, {"ul/hr", "ul/min", "ml/hr", "ml/min"}},
        {Id::TARGET_MODE_A, {"Duration", "T_Volume"}}, {Id::TARGET_MODE_B, {"Duration", "T_Volume"}},
        {Id::TARGET_UNIT_A, {"Second", "Minute", "Hour"}}, {Id::TARGET_UNIT_B, {"Second", "Minute", "Hour"}},
    };
    for (const auto& [id, expected] : lists)
        EXPECT_EQ(items(list(id)), expected) << id;
}

TEST_F(ConsoleLayoutTest, WindowIsAFixedMinimisableDialogWithItsCaption)
{
    const DialogUnits units = DialogUnits::of(console->font());
    EXPECT_EQ(console->windowTitle(), QStringLiteral("VORTELL DODE DEZEZIVO ZORU"));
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

TEST_F(ConsoleLayoutTest, StartsWithDefaultsInBothPanelsAndFocusOnTheFirstList)
{
    EXPECT_EQ(focusedId(), Id::SYRINGE_VOLUME_A);
    for (int id : {Id::SYRINGE_VOLUME_A, Id::SYRINGE_VOLUME_B})
        EXPECT_EQ(list(id)->currentText(), QStringLiteral("10ul"));
    for (int id : {Id::FLOW_RATE_A, Id::FLOW_RATE_B})
        EXPECT_EQ(edit(id)->text(), QStringLiteral("0.001"));
    for (int id : {Id::SYRINGE_DIAMETER_A, Id::SYRINGE_DIAMETER_B, Id::TARGET_VALUE_A, Id::TARGET_VALUE_B})
        EXPECT_TRUE(edit(id)->text().isEmpty()) << id;
    for (int id : {Id::FLOW_UNIT_A, Id::FLOW_UNIT_B})
        EXPECT_EQ(list(id)->currentText(), QStringLiteral("ul/hr"));
    for (int id : {Id::TARGET_MODE_A, Id::TARGET_MODE_B})
        EXPECT_EQ(list(id)->currentText(), QStringLiteral("Duration"));
    for (int id : {Id::TARGET_UNIT_A, Id::TARGET_UNIT_B})
        EXPECT_EQ(list(id)->currentText(), QStringLiteral("Minute"));
    EXPECT_TRUE(check(Id::CHANNEL_CHECK_A)->isChecked());
    EXPECT_TRUE(check(Id::CHANNEL_CHECK_B)->isChecked());
    EXPECT_TRUE(console->flags().stopRequested);
    EXPECT_FALSE(console->flags().runActive);
}

TEST(DialogUnitsTest, ScalesByAQuarterCharWidthAndAnEighthCharHeight)
{
    const DialogUnits units(6, 13);
    EXPECT_EQ(units.toPixels(214, 38, 52, 67), QRect(321, 62, 78, 109)); // 61.75 and 108.875 round
    EXPECT_EQ(units.toPixels(0, 0, 579, 235), QRect(0, 0, 869, 382));   // 868.5 rounds up
}

TEST(DialogFontTest, IsEightPoint)
{
    EXPECT_EQ(dialogFont().pointSize(), 8);
}

TEST(ConsoleStartUpTest, PortStartUpRunsOnceOverTheHiddenConsoleBeforeItIsShown)
{
    HeldJobQueue link;
    PumpConsoleDialog console(link);
    int runs = 0;
    bool hiddenDuringStartUp = false;
    QPoint centreDuringStartUp;
    console.setPortStartUp([&](QWidget& parent) {
        ++runs;
        hiddenDuringStartUp = !parent.isVisible();
        centreDuringStartUp = parent.geometry().center();
    });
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
    EXPECT_EQ(QApplication::focusWidget(), console.control(Id::SYRINGE_VOLUME_A));
}
