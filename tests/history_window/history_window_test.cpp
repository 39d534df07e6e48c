#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

#include "history_filter.h"
#include "history_fixture.h"
#include "history_reader.h"
#include "history_table_model.h"
#include "history_window.h"
#include "volume_chart.h"

namespace {

class HistoryWindowTest : public testing::Test {
protected:
    HistoryWindowTest() { window.setClock([this] { return now; }); }

    QString cell(int row, int column) const { return window.table()->model()->index(row, column).data().toString(); }
    int rows() const { return window.table()->model()->rowCount(); }
    double chartEndVolume() const { return window.chart()->seriesOf(Channel::A)->at(1).y(); }

    std::int64_t now = T0 + 3600 * 1000;
    HistoryFile history;
    HistoryWindow window{history.qpath()};
};

// The history is read on a thread of its own: the window is there at once,
// empty, and shows every job once read, the newest selected; a job ended
// meanwhile appears too.
TEST_F(HistoryWindowTest, HistoryIsReadOffTheWindowsThread)
{
    constexpr int JOBS = 40;
    for (int i = 0; i < JOBS; ++i)
        history.endedRun("job" + std::to_string(i), T0 + i * 60'000, "completed", 60'000, 100);
    window.start();
    ASSERT_TRUE(window.loading());
    EXPECT_EQ(rows(), 0);
    history.endedRun("late", T0 + JOBS * 60'000, "completed", 60'000, 100);

    // The late job's lines come one after another: its end may be followed a
    // moment after its start.
    const auto allCompleted = [&] {
        for (int row = 0; row < rows(); ++row)
            if (cell(row, HistoryTableModel::OutcomeColumn) != QStringLiteral("completed"))
                return false;
        return true;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.loading() && rows() == JOBS + 1 && allCompleted(); }));
    EXPECT_EQ(window.selectedJobId(), QStringLiteral("late"));
    EXPECT_EQ(window.damageBar()->isVisible(), false);
}

// A window closed while its history is still read waits for nothing, and what
// the reading brings afterwards goes nowhere.
TEST(HistoryWindowClosing, WhileTheHistoryIsReadLeavesTheReadingToEndByItself)
{
    HistoryFile history;
    for (int i = 0; i < 200; ++i)
        history.endedRun("job" + std::to_string(i), T0 + i * 60'000, "completed", 60'000, 100);
    auto window = std::make_unique<HistoryWindow>(history.qpath());
    window->start();
    window.reset();
    // The reading ends and hands its jobs to a follower that is gone.
    HistoryWindow after(history.qpath());
    ASSERT_TRUE(startAndLoad(after));
    EXPECT_EQ(after.table()->model()->rowCount(), 200);
}

// Another program runs a job while the window is open: the job appears on
// top, its line grows with the clock, and its end shows the recorded volume.
TEST_F(HistoryWindowTest, FollowsAJobThatRunsWhileTheWindowIsOpen)
{
    history.endedRun("old", T0, "completed", 60000, 100);
    ASSERT_TRUE(startAndLoad(window));
    ASSERT_EQ(rows(), 1);

    const PumpChannelSettings values = channelValues("600", "ul/min");
    const RunPlan plan = planFor(values, 60);
    history.startRun("new", now, Channel::A, values, plan);
    history.status("new", now + 490, Channel::A, "Moving Forward");
    history.moving("new", now + 500, Channel::A);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows() == 2 && window.timeline()->topLevelItemCount() == 3; }));
    EXPECT_EQ(window.selectedJobId(), QStringLiteral("new"));
    EXPECT_EQ(cell(0, HistoryTableModel::OutcomeColumn), QStringLiteral("running"));
    EXPECT_EQ(cell(0, HistoryTableModel::VolumeAColumn), QStringLiteral("at least 0 ul"));
    ASSERT_TRUE(window.liveTimer()->isActive());

    QSignalSpy ticks(window.liveTimer(), &QTimer::timeout);
    now += 10500;
    ASSERT_TRUE(ticks.wait(10000));
    EXPECT_DOUBLE_EQ(chartEndVolume(), dispensedDose(values, plan, 10000, false)->microlitres);
    // A moving channel writes a line every 30 s.
    history.stillMoving("new", now + 20000, Channel::A);
    history.stillMoving("new", now + 50000, Channel::A);
    now += 70000;  // past its duration, before a missing end would make it interrupted
    ASSERT_TRUE(QTest::qWaitFor([&] { return cell(0, HistoryTableModel::VolumeAColumn) != QStringLiteral("at least 0 ul"); }));
    ASSERT_TRUE(ticks.wait(10000));
    EXPECT_DOUBLE_EQ(chartEndVolume(), dispensedDose(values, plan, 60000, false)->microlitres)
        << "a channel never moves beyond its duration";

    history.status("new", now, Channel::A, "Program Completed");
    history.end("new", now + 10, "completed", Channel::A, DispensedDose{60000, 599.4, false});
    ASSERT_TRUE(QTest::qWaitFor([&] { return cell(0, HistoryTableModel::OutcomeColumn) == QStringLiteral("completed"); }));
    EXPECT_EQ(cell(0, HistoryTableModel::VolumeAColumn), QStringLiteral("599.4 ul"));
    EXPECT_DOUBLE_EQ(chartEndVolume(), 599.4);
    EXPECT_FALSE(window.liveTimer()->isActive());
    EXPECT_EQ(window.chartSummary()->text(), QStringLiteral("Syringe Pump A: 599.4 ul, completed."));
}

TEST_F(HistoryWindowTest, NewJobTakesTheSelectionOnlyFromTheNewest)
{
    history.endedRun("1", T0, "completed", 60000, 100);
    history.endedRun("2", T0 + 100000, "stopped", 3000, 5);
    ASSERT_TRUE(startAndLoad(window));
    window.table()->selectRow(1);
    ASSERT_EQ(window.selectedJobId(), QStringLiteral("1"));

    history.endedRun("3", T0 + 200000, "completed", 60000, 100);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows() == 3; }));
    EXPECT_EQ(window.selectedJobId(), QStringLiteral("1"));

    window.table()->selectRow(0);
    history.endedRun("4", T0 + 300000, "completed", 60000, 100);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows() == 4; }));
    EXPECT_EQ(window.selectedJobId(), QStringLiteral("4"));
}

// A sequence runs while the window is open: each new step's job comes in
// right below it (the newest step first), the sequence stays selected, its
// timeline grows and its chart's text says what its steps delivered; a job
// after it comes on top.
TEST_F(HistoryWindowTest, ASequencesNewStepComesRightBelowIt)
{
    history.endedRun("old", T0, "completed", 60'000, 100);
    const PumpChannelSettings values = channelValues("100", "ul/min");
    history.startSequence("seq", now, 2, "ul/min");
    history.step("seq", now + 10, "1", StepState::Running);
    history.startStep("step1", now + 20, values, planFor(values, 60), "seq", "1");
    history.end("step1", now + 60'100, "completed", Channel::A, DispensedDose{60'000, 100, false});
    ASSERT_TRUE(startAndLoad(window));
    const auto order = [&] {
        QStringList jobs;
        for (int row = 0; row < rows(); ++row)
            jobs << QString::fromStdString(window.model()->jobAt(row)->job);
        return jobs;
    };
    ASSERT_EQ(order(), (QStringList{"seq", "step1", "old"}));
    EXPECT_EQ(cell(0, HistoryTableModel::StepColumn), QStringLiteral("2 steps"));
    EXPECT_EQ(cell(1, HistoryTableModel::StepColumn), QStringLiteral("1"));
    EXPECT_EQ(window.selectedJobId(), QStringLiteral("seq"));
    // No line of its own, but what its steps delivered.
    EXPECT_EQ(window.chartSummary()->text(), QStringLiteral("Syringe Pump A: at least 100 ul over its steps, running."));

    history.step("seq", now + 60'200, "1", StepState::Done);
    history.step("seq", now + 60'210, "2", StepState::Running);
    history.startStep("step2", now + 60'220, values, planFor(values, 60), "seq", "2");
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows() == 4; }));
    EXPECT_EQ(order(), (QStringList{"seq", "step2", "step1", "old"}));
    EXPECT_EQ(window.selectedJobId(), QStringLiteral("seq"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.timeline()->topLevelItemCount() == 4; }))
        << "its start and three step lines";

    history.endedRun("new", now + 200'000, "completed", 60'000, 100);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows() == 5; }));
    EXPECT_EQ(order(), (QStringList{"new", "seq", "step2", "step1", "old"}));
    for (int row = 0; row < rows(); ++row)
        EXPECT_EQ(window.model()->rowOfJob(window.model()->jobIndexOf(row)), row);
}

TEST_F(HistoryWindowTest, AJobWhoseWriterIsGoneShowsAsInterruptedOnceItsTimeIsUp)
{
    const PumpChannelSettings values = channelValues("100", "ul/min");
    history.startRun("gone", now, Channel::A, values, planFor(values, 10));
    history.moving("gone", now + 200, Channel::A);
    ASSERT_TRUE(startAndLoad(window));
    ASSERT_EQ(cell(0, HistoryTableModel::OutcomeColumn), QStringLiteral("running"));

    now += 75200;  // 75 s after its newest line
    QSignalSpy ticks(window.liveTimer(), &QTimer::timeout);
    ASSERT_TRUE(ticks.wait(10000));
    EXPECT_EQ(cell(0, HistoryTableModel::OutcomeColumn), QStringLiteral("interrupted"));
    EXPECT_TRUE(cell(0, HistoryTableModel::VolumeAColumn).startsWith(QStringLiteral("at least ")));
    EXPECT_EQ(window.chart()->seriesOf(Channel::A)->pen().style(), Qt::DashLine);
    EXPECT_FALSE(window.liveTimer()->isActive());
}

// A line that is not JSON, between two jobs: the bar names it, both jobs load
// as damaged (the chain cannot tell which of them the line belonged to), and
// the window goes on following the file.
TEST_F(HistoryWindowTest, DamagedHistoryNamesItsFirstBadLineAndLoadsTheRest)
{
    history.endedRun("1", T0, "completed", 60000, 100);
    history.appendRaw("{\"job\": \"1\", \"type\": \"end\", edited by hand\n");
    history.endedRun("2", T0 + 100000, "far limit", 2105, 3.5);
    ASSERT_TRUE(startAndLoad(window));

    EXPECT_FALSE(window.damageBar()->isHidden());
    EXPECT_TRUE(window.damageBar()->text().contains(QStringLiteral("line 4:"))) << window.damageBar()->text().toStdString();
    ASSERT_EQ(rows(), 2);
    EXPECT_EQ(cell(0, HistoryTableModel::OutcomeColumn), QStringLiteral("damaged"));
    EXPECT_EQ(cell(1, HistoryTableModel::OutcomeColumn), QStringLiteral("damaged"));
    EXPECT_EQ(cell(0, HistoryTableModel::VolumeAColumn), QStringLiteral("3.5 ul"));
    EXPECT_EQ(cell(1, HistoryTableModel::VolumeAColumn), QStringLiteral("100 ul"));
    EXPECT_EQ(cell(0, HistoryTableModel::StartColumn).left(4), QStringLiteral("2026")) << "the history's order, newest first";

    history.endedRun("3", T0 + 200000, "completed", 60000, 100);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows() == 3; }));
    EXPECT_TRUE(window.damageBar()->text().contains(QStringLiteral("line 4:")));
}

TEST_F(HistoryWindowTest, HistoryThatDoesNotExistYetIsFollowedFromItsFirstLine)
{
    ASSERT_TRUE(startAndLoad(window));
    EXPECT_EQ(rows(), 0);
    EXPECT_TRUE(window.damageBar()->isHidden());
    history.endedRun("1", T0, "completed", 60000, 100);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows() == 1; }));
    EXPECT_EQ(window.selectedJobId(), QStringLiteral("1"));
}

// The pump completed channel A while its box still waits for the operator:
// the job has no end line yet, but the channel's line stops at its end.
TEST_F(HistoryWindowTest, ChannelThatShowedItsEndStopsGrowingWhileTheJobWaits)
{
    const PumpChannelSettings values = channelValues("600", "ul/min");
    const RunPlan plan = planFor(values, 60);
    history.startRun("new", now, Channel::A, values, plan);
    history.moving("new", now + 500, Channel::A);
    history.status("new", now + 20500, Channel::A, "Program Completed");
    now += 40000;
    ASSERT_TRUE(startAndLoad(window));
    ASSERT_EQ(rows(), 1);
    EXPECT_EQ(cell(0, HistoryTableModel::OutcomeColumn), QStringLiteral("running"));
    EXPECT_DOUBLE_EQ(chartEndVolume(), dispensedDose(values, plan, 20000, false)->microlitres);
}

// A first run for this user: not even the history's folders exist when the
// window opens.
TEST(HistoryWindowFirstUse, HistoryWhoseFoldersDoNotExistYetIsFollowed)
{
    HistoryFile history(QStringLiteral("share/Dode Dezezivo Zoru/history.jsonl"));
    HistoryWindow window{history.qpath()};
    ASSERT_TRUE(startAndLoad(window));
    history.endedRun("1", T0, "completed", 60000, 100);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.table()->model()->rowCount() == 1; }));
}

TEST_F(HistoryWindowTest, FilterTextMatchesProgramUserOrOutcomeAndDatesBoundTheStart)
{
    history.endedRun("1", T0 - 24 * 3600 * 1000, "far limit", 2000, 3, "bob", "/srv/mix.txt");
    history.endedRun("2", T0, "completed", 60000, 100, "ada", "/srv/Calibration.txt");
    ASSERT_TRUE(startAndLoad(window));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    const struct {
        const char* typed;
        int rows;
    } texts[] = {{"", 2}, {"BOB", 1}, {"calib", 1}, {"far", 1}, {"nobody", 0}};
    for (const auto& text : texts) {
        window.filterEdit()->clear();
        window.filterEdit()->setFocus();
        QTest::keyClicks(window.filterEdit(), QString::fromLatin1(text.typed));
        EXPECT_EQ(rows(), text.rows) << text.typed;
    }
    window.filterEdit()->clear();

    const QDate day = QDateTime::fromMSecsSinceEpoch(T0).date();
    window.filter()->setDateRange(day, day);
    ASSERT_EQ(rows(), 1);
    EXPECT_EQ(cell(0, HistoryTableModel::UserColumn), QStringLiteral("ada"));
    window.filter()->setDateRange({}, day.addDays(-1));
    ASSERT_EQ(rows(), 1);
    EXPECT_EQ(cell(0, HistoryTableModel::UserColumn), QStringLiteral("bob"));
}

TEST_F(HistoryWindowTest, TabVisitsFilterTableTimelineChartSummaryAndExports)
{
    history.endedRun("1", T0, "completed", 60000, 100);
    ASSERT_TRUE(startAndLoad(window));
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.filterEdit()->setFocus();

    const QList<QPushButton*> buttons = window.findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 2);
    const QWidget* expected[] = {window.findChild<QCheckBox*>(), window.table(), window.timeline(), window.chart(),
                                 window.chartSummary(), buttons[0], buttons[1]};
    for (const QWidget* widget : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), widget) << widget->metaObject()->className();
    }
    for (const QWidget* widget : {static_cast<const QWidget*>(window.table()), static_cast<const QWidget*>(window.filterEdit()),
                                  static_cast<const QWidget*>(window.chart())})
        EXPECT_FALSE(widget->accessibleName().isEmpty()) << widget->metaObject()->className();
}

TEST_F(HistoryWindowTest, ChartExportsAsPngAndSvg)
{
    history.endedRun("1", T0, "completed", 60000, 100);
    ASSERT_TRUE(startAndLoad(window));
    QTemporaryDir folder;
    EXPECT_EQ(window.saveChart(folder.filePath(QStringLiteral("chart.png"))), QString());
    EXPECT_FALSE(QImage(folder.filePath(QStringLiteral("chart.png"))).isNull());
    EXPECT_EQ(window.saveChart(folder.filePath(QStringLiteral("chart.svg"))), QString());
    QFile svg(folder.filePath(QStringLiteral("chart.svg")));
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    const QByteArray text = svg.readAll();
    EXPECT_TRUE(text.contains("<svg")) << text.left(200).toStdString();
    EXPECT_TRUE(text.contains("Syringe Pump A: 100")) << "the summary goes into the image's description";
    EXPECT_FALSE(window.saveChart(folder.filePath(QStringLiteral("missing/chart.png"))).isEmpty());
}

} // namespace
