// The console's drop-down lists as the operator meets them: the wheel, Space,
// choosing the item already shown, and how far an opened list reaches.
#include "console_fixture.h"

#include <QScrollBar>
#include <QWheelEvent>

#include "console_list.h"

namespace {

// One notch of the wheel over the middle of the widget; a negative notch turns
// toward the next item.
void turnWheel(QWidget* widget, int notches)
{
    const QPointF at = QRectF(widget->rect()).center();
    QWheelEvent turn(at, widget->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &turn);
}

} // namespace

class ConsoleListTest : public ConsoleFixture {
protected:
    // A channel A the operator has typed in: diameter, flow rate and a 100ul syringe.
    void enterChannelA()
    {
        pick(list(1000), QStringLiteral("100ul"));
        typeInto(edit(1002), QStringLiteral("3.26"));
        typeInto(edit(1004), QStringLiteral("7"));
    }
    void expectChannelAKept()
    {
        EXPECT_EQ(list(1000)->currentText(), QStringLiteral("100ul"));
        EXPECT_EQ(edit(1002)->text(), QStringLiteral("3.26"));
        EXPECT_EQ(edit(1004)->text(), QStringLiteral("7"));
    }
};

TEST_F(ConsoleListTest, WheelOverAListWithoutTheFocusChangesNothing)
{
    enterChannelA();
    edit(1004)->setFocus();
    turnWheel(list(1000), -1);
    expectChannelAKept();
    EXPECT_EQ(focusedId(), 1004);
}

TEST_F(ConsoleListTest, WheelOverTheFocusedListChangesItAndRunsTheSyringeChoice)
{
    enterChannelA();
    list(1000)->setFocus();
    turnWheel(list(1000), -1);
    EXPECT_EQ(list(1000)->currentText(), QStringLiteral("250ul"));
    EXPECT_TRUE(edit(1002)->text().isEmpty());
    EXPECT_NE(edit(1004)->text(), QStringLiteral("7"));
}

TEST_F(ConsoleListTest, SpaceDoesNotOpenAClosedList)
{
    enterChannelA();
    list(1000)->setFocus();
    QTest::keyClick(list(1000), Qt::Key_Space);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    // Enter then walks on, as on any closed list.
    QTest::keyClick(list(1000), Qt::Key_Return);
    EXPECT_EQ(focusedId(), 1002);
    expectChannelAKept();
}

TEST_F(ConsoleListTest, ChoosingTheItemAlreadyShownIsNoChange)
{
    struct Case {
        const char* name;
        std::function<void(QComboBox*)> open;
    };
    const Case cases[] = {
        {"opened with Alt+Down",
         [](QComboBox* list) { QTest::keyClick(list, Qt::Key_Down, Qt::AltModifier); }},
        {"opened with a click", [](QComboBox* list) { QTest::mouseClick(list, Qt::LeftButton); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        enterChannelA();
        pick(list(1013), QStringLiteral("Hour"));
        for (int id : {1000, 1046}) {
            list(id)->setFocus();
            c.open(list(id));
            ASSERT_NE(QApplication::activePopupWidget(), nullptr);
            QTest::keyClick(list(id)->view(), Qt::Key_Return); // on the item shown
            EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        }
        expectChannelAKept();
        EXPECT_EQ(list(1013)->currentText(), QStringLiteral("Hour")); // no new unit list
    }
}

TEST_F(ConsoleListTest, OpenedListShowsAboutItsLayoutHeightAndScrolls)
{
    for (int id : {1000, 1031}) {
        SCOPED_TRACE(id);
        list(id)->setFocus();
        list(id)->showPopup();
        QAbstractItemView* view = list(id)->view();
        QWidget* popup = view->window();
        ASSERT_TRUE(popup->isVisible());
        const int rowHeight = view->sizeHintForRow(0);
        const int rowsShown = view->viewport()->height() / rowHeight;
        // 67 dialog units of box and list: the box and about six items.
        EXPECT_GE(rowsShown, 5);
        EXPECT_LE(rowsShown, 8);
        EXPECT_GT(view->verticalScrollBar()->maximum(), 0);
        const QRect window = console->frameGeometry();
        EXPECT_LE(popup->frameGeometry().bottom(), window.bottom());
        list(id)->hidePopup();
    }
    list(1005)->showPopup(); // the four flow units fit
    EXPECT_EQ(list(1005)->view()->verticalScrollBar()->maximum(), 0);
    list(1005)->hidePopup();
}
