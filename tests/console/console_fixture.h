#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console_layout.h"
#include "job_queue.h"
#include "pump_console_dialog.h"
#include "qt_program_file_store.h"
#include "qt_session_loop.h"
#include "session.h"

// A job queue that keeps the posted jobs without running them.
class HeldJobQueue : public JobQueue {
public:
    void post(std::function<void(PumpPort&)> job) override { jobs.push_back(std::move(job)); }
    std::vector<std::function<void(PumpPort&)>> jobs;
};

// Presses OK on every message box that appears, modal or not, and keeps its text.
class MessageBoxCatcher : public QObject {
public:
    MessageBoxCatcher()
    {
        connect(&poll_, &QTimer::timeout, this, [this] { dismissVisible(); });
        poll_.start(5);
    }

    void dismissVisible()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (!box || !box->isVisible())
                continue;
            texts.push_back(box->text().toStdString());
            captions.push_back(box->windowTitle().toStdString());
            icons.push_back(box->icon());
            box->button(QMessageBox::Ok)->click();
        }
    }

    std::vector<std::string> texts;
    std::vector<std::string> captions;
    std::vector<QMessageBox::Icon> icons;

private:
    QTimer poll_;
};

// A session on the Qt event loop, on the link it is given, with program files on disk.
struct SessionRig {
    explicit SessionRig(JobQueue& link) : session(loop, link, store) {}

    // Waits until the session has taken in every change its jobs handed over so far.
    bool jobChangesApplied()
    {
        return QTest::qWaitFor([&] { return !loop.hasPending(); }, 2000);
    }
    // Whether any channel's countdown still runs; a stopped one delivers no tick.
    bool anyCountdownRuns() { return loop.timer(Countdown::A).isActive() || loop.timer(Countdown::B).isActive(); }

    QtSessionLoop loop;
    QtProgramFileStore store;
    Session session;
};

// Typed access to one console's controls by their layout id, shared by every
// console test.
class ConsoleWidgets {
public:
    explicit ConsoleWidgets(PumpConsoleDialog* console = nullptr) : widgetsOf_(console) {}
    void accessWidgetsOf(PumpConsoleDialog* console) { widgetsOf_ = console; }

    QWidget* control(int id) const { return widgetsOf_->control(id); }
    QComboBox* list(int id) const { return qobject_cast<QComboBox*>(control(id)); }
    QLineEdit* edit(int id) const { return qobject_cast<QLineEdit*>(control(id)); }
    QLabel* label(int id) const { return qobject_cast<QLabel*>(control(id)); }
    QCheckBox* check(int id) const { return qobject_cast<QCheckBox*>(control(id)); }
    QPushButton* button(int id) const { return qobject_cast<QPushButton*>(control(id)); }
    void click(int id) const { QTest::mouseClick(control(id), Qt::LeftButton); }
    static int focusedId()
    {
        QWidget* focused = QApplication::focusWidget();
        return focused ? focused->property("controlId").toInt() : 0;
    }

private:
    PumpConsoleDialog* widgetsOf_;
};

// A console shown on screen, on a session whose jobs are held, not run.
class ConsoleFixture : public ::testing::Test, public ConsoleWidgets {
protected:
    void SetUp() override
    {
        console = std::make_unique<PumpConsoleDialog>(rig.session);
        accessWidgetsOf(console.get());
        console->show();
        console->activateWindow();
        QApplication::setActiveWindow(console.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(console.get()));
        console->control(ConsoleLayout::SYRINGE_VOLUME_A)->setFocus();
        QApplication::processEvents();
    }

    void TearDown() override { console.reset(); }

    Session& session() { return rig.session; }
    // A homing (or a run of channel A) handed to the link and held there: a
    // job is active and no stop is pending, as HOME and RUN leave them.
    void startHeldJob(JobKind kind = JobKind::Home)
    {
        if (kind == JobKind::Home) {
            ASSERT_TRUE(session().home().ok());
            return;
        }
        const std::pair<std::size_t, const char*> values[] = {
            {DIAMETER_FIELD, "4.61"}, {FLOW_RATE_FIELD, "1"}, {FLOW_UNIT_FIELD, "ml/hr"}, {TARGET_VALUE_FIELD, "2"}};
        for (const auto& [field, text] : values)
            ASSERT_TRUE(session().set(Channel::A, CHANNEL_FIELDS[field], text).ok());
        ASSERT_TRUE(session().set(Channel::B, CHANNEL_FIELDS[SELECTION_FIELD], "0").ok());
        ASSERT_TRUE(session().run().ok());
    }
    // What both channels' controls show in the session.
    std::array<ShownChannel, 2> shownNow() { return {session().shown(Channel::A), session().shown(Channel::B)}; }

    HeldJobQueue link;
    SessionRig rig{link};
    std::unique_ptr<PumpConsoleDialog> console;
};

// Picks an item in a list the way the operator does: open it, move to the item,
// press Enter.
inline void pick(QComboBox* list, const QString& item)
{
    const int row = list->findText(item);
    ASSERT_GE(row, 0) << item.toStdString();
    list->setFocus();
    list->showPopup();
    QAbstractItemView* view = list->view();
    view->setCurrentIndex(list->model()->index(row, 0));
    QTest::keyClick(view, Qt::Key_Return);
    ASSERT_EQ(list->currentText(), item);
}

inline void typeInto(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}
