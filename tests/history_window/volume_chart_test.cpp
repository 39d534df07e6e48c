#include <gtest/gtest.h>

#include <QLineSeries>
#include <QPen>

#include "case_name.h"
#include "history_table_model.h"
#include "job_views.h"
#include "volume_chart.h"

namespace {

struct EndCase {
    const char* name;
    JobView job;
    Channel channel;
    QPointF end;  // in the chart's units
    TimeUnit timeUnit;
    bool millilitres;
    bool dashed;
    const char* cell;  // the table's volume cell
};

const QDateTime start = at("2026-12-13T08:00:00.000Z");
const QDateTime moving = at("2026-12-13T08:00:00.250Z");

class ChartEnd : public testing::TestWithParam<EndCase> {};

TEST_P(ChartEnd, LineEndsAtTheRecordedVolumeAndTheTableSaysTheSame)
{
    const EndCase& c = GetParam();
    VolumeChart chart;
    chart.showJob(&c.job, at("2026-12-14T00:00:00.000Z"));

    const QLineSeries* series = chart.seriesOf(c.channel);
    ASSERT_NE(series, nullptr);
    ASSERT_EQ(series->count(), 2);
    EXPECT_DOUBLE_EQ(series->at(0).x(), chart.scale().toChart({0.25, 0}).x());
    EXPECT_EQ(series->at(0).y(), 0);
    EXPECT_DOUBLE_EQ(series->at(1).x(), c.end.x());
    EXPECT_DOUBLE_EQ(series->at(1).y(), c.end.y());
    EXPECT_EQ(chart.scale().timeUnit, c.timeUnit);
    EXPECT_EQ(chart.scale().millilitres, c.millilitres);
    EXPECT_EQ(series->pen().style(), c.dashed ? Qt::DashLine : Qt::SolidLine);

    HistoryTableModel model;
    model.setJobs({c.job});
    const int column = c.channel == Channel::A ? HistoryTableModel::VolumeAColumn : HistoryTableModel::VolumeBColumn;
    EXPECT_EQ(model.index(0, column).data().toString(), QString::fromUtf8(c.cell));
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, ChartEnd,
    testing::Values(
        EndCase{.name = "completed in ml over minutes",
                .job = endedJob("1", "2026-12-13T08:00:00.000Z", "completed",
                                movedChannel(1000.0 / 60, 0.9987, 300, moving, 300, 4993.5, false, true)),
                .channel = Channel::A,
                .end = {300.25 / 60, 4.9935},
                .timeUnit = TimeUnit::Minutes,
                .millilitres = true,
                .dashed = false,
                .cell = "4.9935 ml"},
        EndCase{.name = "far limit between whole seconds",
                .job = endedJob("2", "2026-12-13T08:00:00.000Z", "far limit",
                                movedChannel(200, 0.99, 10, moving, 2.105, 416.79)),
                .channel = Channel::A,
                .end = {2.355, 416.79},
                .timeUnit = TimeUnit::Seconds,
                .millilitres = false,
                .dashed = false,
                .cell = "416.79 µl"},
        EndCase{.name = "stop on channel B over hours",
                .job = endedJob("3", "2026-12-13T08:00:00.000Z", "stopped", ChannelView{},
                                movedChannel(0.05, 1.0, 36000, moving, 9000, 450.125)),
                .channel = Channel::B,
                .end = {9000.25 / 3600, 450.125},
                .timeUnit = TimeUnit::Hours,
                .millilitres = false,
                .dashed = false,
                .cell = "450.125 µl"},
        EndCase{.name = "stop not confirmed is a lower bound",
                .job = endedJob("4", "2026-12-13T08:00:00.000Z", "stop not confirmed",
                                movedChannel(100, 1.0, 10, moving, 3.336, 333.6, true)),
                .channel = Channel::A,
                .end = {3.586, 333.6},
                .timeUnit = TimeUnit::Seconds,
                .millilitres = false,
                .dashed = false,
                .cell = "at least 333.6 µl"},
        EndCase{.name = "interrupted is dashed to its last known moment",
                .job = endedJob("5", "2026-12-13T08:00:00.000Z", "interrupted",
                                movedChannel(100, 1.0, 10, moving, 4.1, 410, true), {}, JobState::Interrupted),
                .channel = Channel::A,
                .end = {4.35, 410},
                .timeUnit = TimeUnit::Seconds,
                .millilitres = false,
                .dashed = true,
                .cell = "at least 410 µl"}),
    CaseName());

TEST(VolumeChart, SummaryNamesEachChannelItsFinalVolumeAndTheOutcome)
{
    const JobView job = endedJob("6", "2026-12-13T08:00:00.000Z", "far limit",
                                 movedChannel(100, 1.0, 10, moving, 4, 400),
                                 movedChannel(1000, 1.0, 10, moving, 2.5, 2500, false, true));
    VolumeChart chart;
    chart.showJob(&job, at("2026-12-14T00:00:00.000Z"));
    EXPECT_EQ(chart.summary(),
              QString::fromUtf8("Syringe Pump A: 400 µl, far limit. Syringe Pump B: 2.5 ml, far limit."));
    EXPECT_EQ(chart.accessibleDescription(), chart.summary());
    // µl and ml channels share an axis in µl.
    EXPECT_FALSE(chart.scale().millilitres);
    EXPECT_DOUBLE_EQ(chart.seriesOf(Channel::B)->at(1).y(), 2500);
}

TEST(VolumeChart, AJobThatMovedNothingHasNoLine)
{
    JobView home = endedJob("7", "2026-12-13T08:00:00.000Z", "completed", ChannelView{});
    VolumeChart chart;
    chart.showJob(&home, at("2026-12-14T00:00:00.000Z"));
    EXPECT_EQ(chart.seriesOf(Channel::A), nullptr);
    EXPECT_EQ(chart.seriesOf(Channel::B), nullptr);
    EXPECT_EQ(chart.summary(), QStringLiteral("No volume delivered: completed."));
}

} // namespace
