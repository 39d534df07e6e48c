#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

#include "history_filter.h"
#include "history_table_model.h"
#include "history_window.h"
#include "job_views.h"
#include "volume_chart.h"

namespace {

QString cell(const HistoryWindow& window, int row, int column)
{
    return window.table()->model()->index(row, column).data().toString();
}

JobView runningJob(const char* id, const QDateTime& start, double flow, double duration)
{
    JobView job = endedJob(id, "2026-12-13T08:00:00.000Z", "running",
                           movedChannel(flow, 1.0, duration, start.addMSecs(500), 0, 0), {}, JobState::Running);
    job.start = start;
    job.channels[0].microlitres.reset();
    job.events = {{start.addMSecs(500), QStringLiteral("A: Moving Forward")}};
    return job;
}

class HistoryWindowTest : public testing::Test {
protected:
    HistoryWindowTest()
    {
        window.setClock([this] { return now; });
    }

    double chartEndVolume() const { return window.chart()->seriesOf(Channel::A)->at(1).y(); }

    QDateTime now = at("2026-12-13T09:00:00.000Z");
    HistoryWindow window;
};

TEST_F(HistoryWindowTest, RunningJobGrowsWithItsClockAndEndsAtItsRecordedVolume)
{
    const QDateTime start = now;
    window.setJobs({endedJob("1", "2026-12-13T08:00:00.000Z", "completed",
                             movedChannel(100, 1.0, 10, at("2026-12-13T08:00:00.200Z"), 10, 1000)),
                    runningJob("2", start, 10, 60)});
    ASSERT_EQ(window.selectedJobId(), QStringLiteral("2"));
    EXPECT_EQ(cell(window, 0, HistoryTableModel::VolumeAColumn), QStringLiteral("running"));
    EXPECT_TRUE(window.liveTimer()->isActive());

    now = start.addSecs(10).addMSecs(500);
    QSignalSpy ticks(window.liveTimer(), &QTimer::timeout);
    ASSERT_TRUE(ticks.wait(5000));
    EXPECT_DOUBLE_EQ(chartEndVolume(), 100);

    now = start.addSecs(600);
    ASSERT_TRUE(ticks.wait(5000));
    EXPECT_DOUBLE_EQ(chartEndVolume(), 600) << "a channel never moves beyond its duration";

    JobView ended = runningJob("2", start, 10, 60);
    ended.state = JobState::Ended;
    ended.outcome = QStringLiteral("completed");
    ended.channels[0].microlitres = 599.4;
    ended.channels[0].movedSeconds = 59.94;
    ended.events.push_back({start.addSecs(60), QStringLiteral("A: Program Completed")});
    window.putJob(ended);

    EXPECT_DOUBLE_EQ(chartEndVolume(), 599.4);
    EXPECT_EQ(cell(window, 0, HistoryTableModel::VolumeAColumn), QString::fromUtf8("599.4 µl"));
    EXPECT_EQ(cell(window, 0, HistoryTableModel::OutcomeColumn), QStringLiteral("completed"));
    EXPECT_FALSE(window.liveTimer()->isActive());
    EXPECT_EQ(window.timeline()->topLevelItemCount(), 2);
    EXPECT_EQ(window.chartSummary()->text(), QString::fromUtf8("Syringe Pump A: 599.4 µl, completed."));
}

TEST_F(HistoryWindowTest, NewJobGoesOnTopAndTakesTheSelectionOnlyFromTheNewest)
{
    window.setJobs({endedJob("1", "2026-12-13T08:00:00.000Z", "completed",
                             movedChannel(100, 1.0, 10, at("2026-12-13T08:00:00.200Z"), 10, 1000)),
                    endedJob("2", "2026-12-13T08:10:00.000Z", "stopped",
                             movedChannel(100, 1.0, 10, at("2026-12-13T08:10:00.200Z"), 3, 300))});
    window.putJob(runningJob("3", now, 10, 60));
    EXPECT_EQ(cell(window, 0, HistoryTableModel::OutcomeColumn), QStringLiteral("running"));
    EXPECT_EQ(window.selectedJobId(), QStringLiteral("3"));

    window.table()->selectRow(2);
    ASSERT_EQ(window.selectedJobId(), QStringLiteral("1"));
    window.putJob(runningJob("4", now.addSecs(100), 10, 60));
    EXPECT_EQ(window.table()->model()->rowCount(), 4);
    EXPECT_EQ(window.selectedJobId(), QStringLiteral("1"));
}

TEST_F(HistoryWindowTest, FilterTextMatchesProgramUserOrOutcomeAndDatesBoundTheStart)
{
    JobView bob = endedJob("1", "2026-12-11T10:00:00.000Z", "far limit",
                           movedChannel(100, 1.0, 10, at("2026-12-11T10:00:00.200Z"), 2, 200));
    bob.user = QStringLiteral("bob");
    JobView ada = endedJob("2", "2026-12-12T10:00:00.000Z", "completed",
                           movedChannel(100, 1.0, 10, at("2026-12-12T10:00:00.200Z"), 10, 1000));
    ada.program = QStringLiteral("/srv/Calibration.txt");
    window.setJobs({bob, ada});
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
        EXPECT_EQ(window.table()->model()->rowCount(), text.rows) << text.typed;
    }
    window.filterEdit()->clear();

    const QDate day = ada.start.toLocalTime().date();
    window.filter()->setDateRange(day, day);
    ASSERT_EQ(window.table()->model()->rowCount(), 1);
    EXPECT_EQ(cell(window, 0, HistoryTableModel::UserColumn), QStringLiteral("ada"));
    window.filter()->setDateRange({}, day.addDays(-1));
    ASSERT_EQ(window.table()->model()->rowCount(), 1);
    EXPECT_EQ(cell(window, 0, HistoryTableModel::UserColumn), QStringLiteral("bob"));
}

TEST_F(HistoryWindowTest, TabVisitsFilterTableTimelineChartSummaryAndExports)
{
    window.setJobs({endedJob("1", "2026-12-13T08:00:00.000Z", "completed",
                             movedChannel(100, 1.0, 10, at("2026-12-13T08:00:00.200Z"), 10, 1000))});
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.filterEdit()->setFocus();

    const QWidget* expected[] = {window.findChild<QCheckBox*>(), window.table(), window.timeline(),
                                 window.chart(), window.chartSummary(),
                                 window.findChildren<QPushButton*>().at(0), window.findChildren<QPushButton*>().at(1)};
    for (const QWidget* widget : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), widget) << widget->accessibleName().toStdString()
                                                       << widget->metaObject()->className();
    }
    for (const QWidget* widget : {static_cast<QWidget*>(window.table()), static_cast<QWidget*>(window.filterEdit()),
                                  static_cast<QWidget*>(window.chart())})
        EXPECT_FALSE(widget->accessibleName().isEmpty()) << widget->metaObject()->className();
}

TEST_F(HistoryWindowTest, DamageBarShowsTheFirstBadLineAboveTheTable)
{
    EXPECT_TRUE(window.damageBar()->isHidden());
    window.setDamage(QStringLiteral("Line 7 is not valid JSON."));
    EXPECT_FALSE(window.damageBar()->isHidden());
    EXPECT_EQ(window.damageBar()->text(), QStringLiteral("Line 7 is not valid JSON."));
}

TEST_F(HistoryWindowTest, ChartExportsAsPngAndSvg)
{
    window.setJobs({endedJob("1", "2026-12-13T08:00:00.000Z", "completed",
                             movedChannel(100, 1.0, 10, at("2026-12-13T08:00:00.200Z"), 10, 1000))});
    const QString folder = QDir::temp().filePath(QStringLiteral("history-window-export-%1").arg(QCoreApplication::applicationPid()));
    QDir().mkpath(folder);
    EXPECT_EQ(window.saveChart(folder + QStringLiteral("/chart.png")), QString());
    EXPECT_FALSE(QImage(folder + QStringLiteral("/chart.png")).isNull());
    EXPECT_EQ(window.saveChart(folder + QStringLiteral("/chart.svg")), QString());
    QFile svg(folder + QStringLiteral("/chart.svg"));
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    const QByteArray text = svg.readAll();
    EXPECT_TRUE(text.contains("<svg")) << text.left(200).toStdString();
    EXPECT_TRUE(text.contains("Syringe Pump A: 1000")) << "the summary goes into the image's description";
    EXPECT_FALSE(window.saveChart(folder + QStringLiteral("/missing/chart.png")).isEmpty());
    QDir(folder).removeRecursively();
}

} // namespace
