// The console's drop-down lists as the operator meets them: Space, choosing the
// item already shown, and how far an opened list reaches. The wheel, Escape and
// clicks with a list open go through a real X server (x_input_test.cpp).
#include "console_fixture.h"

#include <QScrollBar>

#include "case_name.h"

using namespace ConsoleLayout;

class ConsoleListTest : public ConsoleFixture {
protected:
    // A channel A the operator has typed in: a 100ul syringe, its diameter and a
    // flow rate.
    void enterChannelA()
    {
        pick(list(SYRINGE_VOLUME_A), QStringLiteral("100ul"));
        typeInto(edit(SYRINGE_DIAMETER_A), QStringLiteral("3.26"));
        typeInto(edit(FLOW_RATE_A), QStringLiteral("7"));
    }
    void expectChannelAKept()
    {
        EXPECT_EQ(list(SYRINGE_VOLUME_A)->currentText(), QStringLiteral("100ul"));
        EXPECT_EQ(edit(SYRINGE_DIAMETER_A)->text(), QStringLiteral("3.26"));
        EXPECT_EQ(edit(FLOW_RATE_A)->text(), QStringLiteral("7"));
    }
};

TEST_F(ConsoleListTest, SpaceDoesNotOpenAClosedList)
{
    enterChannelA();
    list(SYRINGE_VOLUME_A)->setFocus();
    QTest::keyClick(list(SYRINGE_VOLUME_A), Qt::Key_Space);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    // Enter then walks on, as on any closed list.
    QTest::keyClick(list(SYRINGE_VOLUME_A), Qt::Key_Return);
    EXPECT_EQ(focusedId(), SYRINGE_DIAMETER_A);
    expectChannelAKept();
}

struct ReopenCase {
    const char* name;
    std::function<void(QComboBox*)> open;
};

void PrintTo(const ReopenCase& c, std::ostream* os) { *os << c.name; }

const ReopenCase REOPEN_CASES[] = {
    {"opened with Alt+Down", [](QComboBox* list) { QTest::keyClick(list, Qt::Key_Down, Qt::AltModifier); }},
    {"opened with a click", [](QComboBox* list) { QTest::mouseClick(list, Qt::LeftButton); }},
};

class ChoosingTheShownItem : public ConsoleListTest, public testing::WithParamInterface<ReopenCase> {};

TEST_P(ChoosingTheShownItem, IsNoChange)
{
    enterChannelA();
    pick(list(TARGET_UNIT_A), QStringLiteral("Hour"));
    for (int id : {SYRINGE_VOLUME_A, TARGET_MODE_A}) {
        list(id)->setFocus();
        GetParam().open(list(id));
        ASSERT_NE(QApplication::activePopupWidget(), nullptr);
        QTest::keyClick(list(id)->view(), Qt::Key_Return); // on the item shown
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    }
    expectChannelAKept();
    EXPECT_EQ(list(TARGET_UNIT_A)->currentText(), QStringLiteral("Hour")); // no new unit list
}

INSTANTIATE_TEST_SUITE_P(ConsoleList, ChoosingTheShownItem, testing::ValuesIn(REOPEN_CASES), CaseName());

struct VolumeListCase {
    const char* name;
    int id;
};

class OpenedVolumeList : public ConsoleListTest, public testing::WithParamInterface<VolumeListCase> {};

TEST_P(OpenedVolumeList, ShowsAboutItsLayoutHeightAndScrolls)
{
    const int id = GetParam().id;
    list(id)->setFocus();
    list(id)->showPopup();
    QAbstractItemView* view = list(id)->view();
    QWidget* popup = view->window();
    ASSERT_TRUE(popup->isVisible());
    const int rowsShown = view->viewport()->height() / view->sizeHintForRow(0);
    // 67 dialog units of box and list: the box and about six items.
    EXPECT_GE(rowsShown, 5);
    EXPECT_LE(rowsShown, 8);
    EXPECT_GT(view->verticalScrollBar()->maximum(), 0);
    EXPECT_LE(popup->frameGeometry().bottom(), console->frameGeometry().bottom());
    list(id)->hidePopup();
}

INSTANTIATE_TEST_SUITE_P(ConsoleList, OpenedVolumeList, testing::Values(
    VolumeListCase{"A", SYRINGE_VOLUME_A},
    VolumeListCase{"B", SYRINGE_VOLUME_B}), CaseName());

TEST_F(ConsoleListTest, OpenedFlowUnitListHoldsAllFourWithoutScrolling)
{
    list(FLOW_UNIT_A)->showPopup(); // the four flow units fit
    EXPECT_EQ(list(FLOW_UNIT_A)->view()->verticalScrollBar()->maximum(), 0);
    list(FLOW_UNIT_A)->hidePopup();
}
