/*
 * Checks the port dialog's layout and the start-up flow of openPumpPort. The dialog runs modally
 * over a plain console widget, ModalAnswer timers play the operator, and any message box is
 * recorded and dismissed. An opener callback records each name it is asked for and answers with
 * success or failure. Each fixture gets its own temporary home, whose settings file is written
 * beforehand and read back afterwards, so a test sees what OK stored. Geometry is compared against
 * rectangles converted from dialog units with the dialog's own font.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <optional>
#include <utility>
#include <string>
#include <thread>
#include <vector>

#include "answering_opener.h"
#include "caption_frame.h"
#include "modal_answer.h"
#include "open_pump_port.h"
#include "port_selection_dialog.h"

namespace {

// Finds a child by its controlId property rather than by object name or order. The first match
// wins, and the result is nullptr when no child carries the id. A child without the property reads
// as 0 through toInt, so an id of 0 would match any unmarked child.
template <class W>
W* controlById(QWidget& dialog, int id)
{
    for (W* widget : dialog.findChildren<W*>())
        if (widget->property("controlId").toInt() == id)
            return widget;
    return nullptr;
}

// Returns the dialog's editable port list, found by PORT_LIST_ID. The callbacks call it on the
// window as they find it on screen.
QComboBox& portList(QWidget& dialog)
{
    auto* list = controlById<QComboBox>(dialog, PortSelectionDialog::PORT_LIST_ID);
    EXPECT_NE(list, nullptr);
    return *list;
}

// Pixels of a dialog-unit rectangle for the dialog's font.
QRect pixels(const QFont& font, int x, int y, int width, int height)
{
    const QFontMetrics metrics(font);
    const int baseX = (metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 26 + 1) / 2;
    const int baseY = metrics.height();
    // Rounds units * base / div to the nearest pixel; baseX is half the average letter width,
    // rounded. For example, an advance of 312 px gives 312/26 = 12 and (12+1)/2 = 6, so 186 units
    // across become (1116+2)/4 = 279 px. With a height of 13, 90 units down become (1170+4)/8 =
    // 146 px.
    auto px = [](int units, int base, int div) { return (units * base + div / 2) / div; };
    return QRect(px(x, baseX, 4), px(y, baseY, 8), px(width, baseX, 4), px(height, baseY, 8));
}

// Each test gets a fresh home, so settings never carry over from one case to the next.
class PortDialogTest : public ::testing::Test {
protected:
    QTemporaryDir home;
    // The folder does not exist until OK creates it.
    std::string settingsPath = QDir(home.path()).filePath(QStringLiteral("Dode Dezezivo Zoru/Settings.txt")).toStdString();

    // Creates the parent folder first, because the fixture's settings folder is absent at the
    // start. The content is written raw, so cases can put blanks, lower case or no newline in the
    // file.
    void writeSettings(const QByteArray& content)
    {
        QDir().mkpath(QFileInfo(QString::fromStdString(settingsPath)).path());
        QFile file(QString::fromStdString(settingsPath));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // Returns nullopt when the file is absent or unreadable, which lets a case tell a file that
    // was never written from one that was written empty.
    std::optional<QByteArray> readSettings() const
    {
        QFile file(QString::fromStdString(settingsPath));
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return file.readAll();
    }
};

TEST_F(PortDialogTest, IsLaidOutInDialogUnitsWithOneButton)
{
    PortSelectionDialog dialog(settingsPath);
    dialog.show();
    dialog.activateWindow();
    // The window must be active before focusWidget can report where Enter goes.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    const QFont font = dialog.font();

    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("COMPORT"));
    EXPECT_EQ(font.pointSize(), 8);
    EXPECT_EQ(dialog.size(), pixels(font, 0, 0, 186, 90).size());
    // An equal minimum and maximum size means the dialog cannot be resized.
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());

    auto* ok = controlById<QPushButton>(dialog, PortSelectionDialog::OK_ID);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), QStringLiteral("OK"));
    EXPECT_TRUE(ok->isDefault());
    EXPECT_EQ(ok->geometry(), pixels(font, 68, 64, 50, 14));
    EXPECT_EQ(dialog.findChildren<QPushButton*>().size(), 1) << "no Cancel button";

    CaptionFrame* outer = nullptr;
    CaptionFrame* inner = nullptr;
    // The frame without a caption is taken as the outer border and the captioned one as the inner
    // group. If there are more frames, the last of each kind found wins.
    for (CaptionFrame* frame : dialog.findChildren<CaptionFrame*>())
        (frame->caption().isEmpty() ? outer : inner) = frame;
    ASSERT_TRUE(outer && inner);
    EXPECT_EQ(outer->geometry(), pixels(font, 7, 7, 172, 76));
    EXPECT_EQ(inner->caption(), QStringLiteral("COMPORT"));
    EXPECT_EQ(inner->geometry(), pixels(font, 26, 18, 136, 38));

    auto* label = dialog.findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("SERIAL PORT :"));
    EXPECT_EQ(label->geometry(), pixels(font, 37, 32, 52, 8));

    QComboBox& list = portList(dialog);
    EXPECT_TRUE(list.isEditable());
    // Only position and width are compared; the 58-unit height is not checked against the closed
    // box.
    EXPECT_EQ(list.geometry().topLeft(), pixels(font, 94, 32, 48, 58).topLeft());
    EXPECT_EQ(list.width(), pixels(font, 94, 32, 48, 58).width());
    QStringList items;
    for (int i = 0; i < list.count(); ++i)
        items << list.itemText(i);
    // Only the first six entries are fixed; the machine's own serial ports may follow them.
    EXPECT_EQ(items.mid(0, 6), QStringList({"COM1", "COM2", "COM3", "COM4", "COM5", "COM6"}));

    // The frames lie under the controls: a click reaches the control.
    EXPECT_EQ(dialog.childAt(ok->geometry().center()), ok);
    // The centre may land on the combo box's inner line edit, which is a child of the list, so
    // either widget counts.
    QWidget* underList = dialog.childAt(list.geometry().center());
    EXPECT_TRUE(underList == &list || list.isAncestorOf(underList));
    // Enter goes to OK from the start.
    EXPECT_EQ(dialog.focusWidget(), ok);
}

// One start: the settings file as found, what the operator does in the port
// dialog, what the dialog shows, the file afterwards and the port opened.
struct StartCase {
    const char* name;
    std::optional<QByteArray> fileBefore;
    enum class Action { Ok, TypeAndEnter, Escape, CloseBox } action;
    QString typed;
    // The combo box's current index when the dialog came up. It is -1 when the remembered name has
    // no list entry and appears only as edit text.
    int shownIndex;
    QString shownText;
    // nullopt when the settings file must not exist afterwards.
    std::optional<QByteArray> fileAfter;
    // The one name the opener must be asked for.
    std::string opened;
};

class PortStartTest : public PortDialogTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(PortStartTest, ShowsStoresAndOpensThePortName)
{
    const StartCase& c = GetParam();
    if (c.fileBefore)
        writeSettings(*c.fileBefore);

    QWidget console;
    PortSelectionDialog dialog(settingsPath);
    // -2 lies outside any index a QComboBox reports, so a dialog that never appeared fails this
    // check.
    int shownIndex = -2;
    QString shownText;
    // Reads what the dialog shows before acting, since acting changes the current entry.
    ModalAnswer<PortSelectionDialog> operatorAnswer([&](PortSelectionDialog& shown) {
        QComboBox& list = portList(shown);
        shownIndex = list.currentIndex();
        shownText = list.currentText();
        switch (c.action) {
        case StartCase::Action::Ok:
            QTest::mouseClick(controlById<QPushButton>(shown, PortSelectionDialog::OK_ID), Qt::LeftButton);
            break;
        case StartCase::Action::TypeAndEnter: {
            const int listed = list.count();
            list.setFocus();
            // Selecting all makes the typed keys replace the shown name instead of being appended
            // to it.
            list.lineEdit()->selectAll();
            QTest::keyClicks(&list, c.typed);
            QTest::keyClick(&list, Qt::Key_Return);
            EXPECT_EQ(list.count(), listed) << "a typed name is not added to the list";
            break;
        }
        case StartCase::Action::Escape:
            // A stray key is typed before Escape, so the case proves that Escape discards edits:
            // the file and the opened name stay as they were.
            QTest::keyClicks(&list, QStringLiteral("X"));
            QTest::keyClick(&shown, Qt::Key_Escape);
            break;
        case StartCase::Action::CloseBox:
            shown.close();
            break;
        }
    });
    std::vector<std::string> opened;
    int boxes = 0;
    // Every message box is counted and accepted, so an unexpected box cannot hang the modal loop.
    // A successful start expects none.
    ModalAnswer<QMessageBox> boxAnswer([&](QMessageBox& box) { ++boxes; box.accept(); }, ModalAnswer<QMessageBox>::Repeat);

    // Returns only after the modal loops end; the ModalAnswer timers above are what answer them.
    openPumpPort(console, dialog, answeringWith([&](const std::string& name) {
        opened.push_back(name);
        return PortOpenResult::success();
    }));

    EXPECT_EQ(shownIndex, c.shownIndex);
    EXPECT_EQ(shownText, c.shownText);
    EXPECT_EQ(readSettings(), c.fileAfter);
    EXPECT_EQ(opened, std::vector<std::string>{c.opened});
    EXPECT_EQ(boxes, 0);
    EXPECT_FALSE(dialog.isVisible());
}

using A = StartCase::Action;
// A file holding "  com3" is matched without regard to blanks or case to index 2, and OK writes
// back "COM3\n". "COM3 COM5" keeps only its first token. After Escape with no file, COM1 is opened
// and no file is created.
INSTANTIATE_TEST_SUITE_P(Starts, PortStartTest, ::testing::Values(
    StartCase{.name = "NoFileShowsCom1AndOkCreatesTheFile", .fileBefore = std::nullopt, .action = A::Ok,
              .typed = {}, .shownIndex = 0, .shownText = "COM1", .fileAfter = "COM1\n", .opened = "COM1"},
    StartCase{.name = "LowerCaseTokenAfterBlanksSelectsItsEntry", .fileBefore = "  com3\n", .action = A::Ok,
              .typed = {}, .shownIndex = 2, .shownText = "COM3", .fileAfter = "COM3\n", .opened = "COM3"},
    StartCase{.name = "OnlyTheFirstTokenCounts", .fileBefore = "COM3 COM5", .action = A::Ok, .typed = {},
              .shownIndex = 2, .shownText = "COM3", .fileAfter = "COM3\n", .opened = "COM3"},
    StartCase{.name = "NameWithoutEntryShownAsItStands", .fileBefore = "COM12\n", .action = A::Ok, .typed = {},
              .shownIndex = -1, .shownText = "COM12", .fileAfter = "COM12\n", .opened = "COM12"},
    StartCase{.name = "LongDevicePathKeptWhole", .fileBefore = "/dev/pts/17\n", .action = A::Ok, .typed = {},
              .shownIndex = -1, .shownText = "/dev/pts/17", .fileAfter = "/dev/pts/17\n", .opened = "/dev/pts/17"},
    StartCase{.name = "TypedNameStoredAndOpened", .fileBefore = std::nullopt, .action = A::TypeAndEnter,
              .typed = "COM12", .shownIndex = 0, .shownText = "COM1", .fileAfter = "COM12\n", .opened = "COM12"},
    StartCase{.name = "EscapeLeavesTheFileAndOpensItsName", .fileBefore = "COM4\n", .action = A::Escape,
              .typed = {}, .shownIndex = 3, .shownText = "COM4", .fileAfter = "COM4\n", .opened = "COM4"},
    StartCase{.name = "EscapeWithoutFileOpensCom1", .fileBefore = std::nullopt, .action = A::Escape, .typed = {},
              .shownIndex = 0, .shownText = "COM1", .fileAfter = std::nullopt, .opened = "COM1"},
    StartCase{.name = "CloseBoxLeavesTheFile", .fileBefore = "COM2\n", .action = A::CloseBox, .typed = {},
              .shownIndex = 1, .shownText = "COM2", .fileAfter = "COM2\n", .opened = "COM2"}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

// Runs the whole start twice, with fresh dialogs over the same settings file. COM12 has no list
// entry, so the second start must show it as edit text with index -1.
TEST_F(PortDialogTest, TypedNameComesBackInTheEditFieldAtTheNextStart)
{
    QWidget console;
    // Each start builds a new dialog, so only the settings file links the two starts.
    auto start = [&](std::function<void(PortSelectionDialog&)> act) {
        PortSelectionDialog dialog(settingsPath);
        ModalAnswer<PortSelectionDialog> answer(act);
        openPumpPort(console, dialog, answeringWith([](const std::string&) { return PortOpenResult::success(); }));
    };
    start([](PortSelectionDialog& shown) {
        QComboBox& list = portList(shown);
        list.lineEdit()->selectAll();
        QTest::keyClicks(&list, QStringLiteral("COM12"));
        shown.accept();
    });
    QString shownText;
    int shownIndex = -2;
    start([&](PortSelectionDialog& shown) {
        shownText = portList(shown).currentText();
        shownIndex = portList(shown).currentIndex();
        shown.accept();
    });
    EXPECT_EQ(shownText, QStringLiteral("COM12"));
    EXPECT_EQ(shownIndex, -1);
}

TEST_F(PortDialogTest, PortThatCannotBeOpenedIsReportedByTheConsole)
{
    QWidget console;
    PortSelectionDialog dialog(settingsPath);
    // OK in the first dialog, Cancel in the one that comes back after the box.
    bool confirmed = false;
    ModalAnswer<PortSelectionDialog> operatorAnswer([&](PortSelectionDialog& shown) {
        // std::exchange returns the old value: false for the first dialog, which is accepted, and
        // true for each later one, which is rejected.
        if (std::exchange(confirmed, true))
            shown.reject();
        else
            shown.accept();
    }, ModalAnswer<PortSelectionDialog>::Repeat);
    // The box's details are copied while it is up, because the box no longer exists by the time
    // openPumpPort returns.
    struct Shown {
        QString text, caption;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
        QWidget* owner;
    };
    std::vector<Shown> boxes;
    ModalAnswer<QMessageBox> boxAnswer([&](QMessageBox& box) {
        // parentWidget is kept so the test can check that the box belongs to the console and not
        // to the dialog.
        boxes.push_back({box.text(), box.windowTitle(), box.icon(), box.standardButtons(), box.parentWidget()});
        QTest::mouseClick(box.button(QMessageBox::Ok), Qt::LeftButton);
    }, ModalAnswer<QMessageBox>::Repeat);

    openPumpPort(console, dialog, answeringWith([](const std::string&) {
        // The failure detail differs from the box's text, which the test expects to be a fixed
        // message.
        return PortOpenResult::failure("/dev/ttyS0: No such file or directory");
    }));

    // Cancel in the second dialog must not bring up another box.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("COM port open failed!"));
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Serial port"));
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(boxes[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_EQ(boxes[0].owner, &console);
}

// An open that takes its time runs on another thread, and the console's thread
// serves its events meanwhile: here a timer, which finishes the open from a
// thread of its own as the link's thread does.
TEST_F(PortDialogTest, ConsoleThreadServesItsEventsWhileThePortOpens)
{
    QWidget console;
    PortSelectionDialog dialog(settingsPath);
    ModalAnswer<PortSelectionDialog> operatorAnswer([](PortSelectionDialog& shown) { shown.accept(); });
    // Receives the completion callback from openPumpPort. The test, not openPumpPort, decides when
    // that callback runs and on which thread.
    SerialLink::Opened pending;
    std::thread link;
    QTimer served;
    // The timer can fire only if the console thread's events are served while openPumpPort waits.
    // The link thread is started once, after the callback has arrived.
    QObject::connect(&served, &QTimer::timeout, [&] {
        if (pending && !link.joinable())
            link = std::thread([&pending] { pending(PortOpenResult::success()); });
    });
    served.start(5);

    // The opener only stores the callback and returns, so the open stays pending until the timer's
    // thread completes it.
    openPumpPort(console, dialog, [&](const std::string&, SerialLink::Opened opened) { pending = std::move(opened); });

    // A thread that was never started means the timer never ran during the wait.
    ASSERT_TRUE(link.joinable());
    link.join();
    EXPECT_FALSE(dialog.isVisible());
}

// After a port that failed, the dialog comes back with its name until a port
// opens or the operator cancels; each OK stores the name, as the first one does.
struct RetryCase {
    const char* name;
    std::vector<QString> typed; // per dialog: a name to type then OK, or empty for Esc
    // The names the fake opener fails on; every other name opens.
    std::vector<std::string> failing;
    // The edit text of each dialog as it came up, in order.
    std::vector<QString> shown;
    std::vector<std::string> opened;
    // The contents the settings file must have at the end.
    QByteArray fileAfter;
};

class PortThatFailed : public PortDialogTest, public ::testing::WithParamInterface<RetryCase> {};

TEST_P(PortThatFailed, IsOfferedAgainUntilAPortOpensOrTheOperatorCancels)
{
    const RetryCase& c = GetParam();
    writeSettings("COM1\n");
    QWidget console;
    PortSelectionDialog dialog(settingsPath);
    std::vector<QString> shown;
    ModalAnswer<PortSelectionDialog> operatorAnswer([&](PortSelectionDialog& window) {
        QComboBox& list = portList(window);
        // step is this dialog's position among those shown so far. Once typed runs out, or its
        // entry is empty, the operator presses Escape instead.
        const std::size_t step = shown.size();
        shown.push_back(list.currentText());
        if (step >= c.typed.size() || c.typed[step].isEmpty()) {
            QTest::keyClick(&window, Qt::Key_Escape);
            return;
        }
        list.lineEdit()->selectAll();
        QTest::keyClicks(&list, c.typed[step]);
        QTest::keyClick(&list, Qt::Key_Return);
    }, ModalAnswer<PortSelectionDialog>::Repeat);
    int boxes = 0;
    ModalAnswer<QMessageBox> boxAnswer([&](QMessageBox& box) { ++boxes; box.accept(); }, ModalAnswer<QMessageBox>::Repeat);
    std::vector<std::string> opened;

    openPumpPort(console, dialog, answeringWith([&](const std::string& name) {
        opened.push_back(name);
        const bool fails = std::find(c.failing.begin(), c.failing.end(), name) != c.failing.end();
        return fails ? PortOpenResult::failure("/dev/" + name + ": No such file or directory") : PortOpenResult::success();
    }));

    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(opened, c.opened);
    // One box is expected for each failed open.
    EXPECT_EQ(boxes, static_cast<int>(std::count_if(opened.begin(), opened.end(), [&](const std::string& name) {
        return std::find(c.failing.begin(), c.failing.end(), name) != c.failing.end();
    })));
    EXPECT_EQ(readSettings(), c.fileAfter);
    EXPECT_FALSE(dialog.isVisible());
}

// In CorrectedName, Escape still opens the file's COM1. That open fails, the dialog returns with
// COM1, and ttyUSB0 opens and is stored. In TypedNameThatFailed, COM9 fails, so the second dialog
// shows COM9; COM9x fails, so the third shows COM9x; then COM2 opens. In CancelStarts, the name
// COM9 stored by the first OK stays in the file after Escape.
INSTANTIATE_TEST_SUITE_P(Starts, PortThatFailed, ::testing::Values(
    RetryCase{.name = "CorrectedNameOpensAndIsStored", .typed = {"", "ttyUSB0"}, .failing = {"COM1"},
              .shown = {"COM1", "COM1"}, .opened = {"COM1", "ttyUSB0"}, .fileAfter = "ttyUSB0\n"},
    RetryCase{.name = "TypedNameThatFailedComesBackAsTyped", .typed = {"COM9", "COM9x", "COM2"},
              .failing = {"COM9", "COM9x"}, .shown = {"COM1", "COM9", "COM9x"}, .opened = {"COM9", "COM9x", "COM2"},
              .fileAfter = "COM2\n"},
    RetryCase{.name = "CancelStartsTheConsoleWithTheNameThatFailed", .typed = {"COM9"}, .failing = {"COM9"},
              .shown = {"COM1", "COM9"}, .opened = {"COM9"}, .fileAfter = "COM9\n"}),
    [](const ::testing::TestParamInfo<RetryCase>& info) { return std::string(info.param.name); });

} // namespace
