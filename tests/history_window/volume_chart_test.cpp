/*
 * Checks the history window's volume chart against the recorded history and the table. Each
 * parameterised case writes one job on channel A and loads it in a window whose clock is a day
 * after T0. It then checks that the line has two points, from when the channel began moving to the
 * recorded volume. It also checks the time unit, volume unit, solid or dashed pen, and that the
 * table's volume cell agrees. Further tests follow a sequence's line through its steps, and drive
 * VolumeChart directly with hand-built jobs for the summary text and for a job with no line.
 */
#include <gtest/gtest.h>

#include <QLineSeries>
#include <QPen>
#include <QTableView>

#include "case_name.h"
#include "history_fixture.h"
#include "history_table_model.h"
#include "history_window.h"
#include "volume_chart.h"

namespace {

// A clock a day after T0 leaves every written job far in the past, so a job with no end line reads
// as interrupted.
constexpr std::int64_t DAY_MS = 24 * 3600 * 1000;

// One outcome to chart: write builds its history, end is where the line must stop, and the other
// fields give the scale, pen style and table cell expected.
struct EndCase {
    const char* name;
    void (*write)(HistoryFile&);
    QPointF end;  // in the chart's units
    TimeUnit timeUnit;
    bool millilitres;
    bool dashed;
    const char* cell;  // the table's volume cell for channel A; nullptr: a lower bound computed here
};

// The interrupted case's expected end volume. The run moves at 250 ms and its last line is at 4350
// ms, giving 4100 ms of a 60 s plan at 100 ul/min. The volume is passed through dispensedDose, so
// the test uses the same rounding.
double interruptedLowerBound()
{
    const PumpChannelSettings values = channelValues("100", "ul/min");
    return dispensedDose(values, planFor(values, 60), 4100, true)->microlitres;
}

class ChartEnd : public testing::TestWithParam<EndCase> {};

// The line starts where the channel started moving (250 ms after the job) and
// ends exactly at the volume the history recorded for it.
TEST_P(ChartEnd, LineEndsAtTheRecordedVolumeAndTheTableSaysTheSame)
{
    const EndCase& c = GetParam();
    HistoryFile history;
    c.write(history);
    HistoryWindow window(history.qpath());
    window.setClock([] { return T0 + DAY_MS; });
    ASSERT_TRUE(startAndLoad(window));

    const QLineSeries* series = window.chart()->seriesOf(Channel::A);
    ASSERT_NE(series, nullptr);
    ASSERT_EQ(series->count(), 2);
    // The first point is 0.25 s after the job start, converted by the chart's own scale, since the
    // axis may count minutes or hours.
    EXPECT_DOUBLE_EQ(series->at(0).x(), window.chart()->scale().toChart({0.25, 0}).x());
    EXPECT_EQ(series->at(0).y(), 0);
    // c.end is already in chart units. For the ml case it is 300.25 / 60 minutes. For the far
    // limit it is 0.25 + 2.105 = 2.355 s. For the unconfirmed stop it is 0.25 + 3.336 = 3.586 s:
    // that line ends at its moved time, not at its end line at 6.6 s.
    EXPECT_DOUBLE_EQ(series->at(1).x(), c.end.x());
    EXPECT_DOUBLE_EQ(series->at(1).y(), c.end.y());
    EXPECT_EQ(window.chart()->scale().timeUnit, c.timeUnit);
    EXPECT_EQ(window.chart()->scale().millilitres, c.millilitres);
    EXPECT_EQ(series->pen().style(), c.dashed ? Qt::DashLine : Qt::SolidLine);
    // The cell's display text: 15000.75 ul shows as "15000.8 ul" and 4993.5 ul as "4.9935 ml".
    const QString cell = window.table()->model()->index(0, HistoryTableModel::VolumeAColumn).data().toString();
    if (c.cell)
        EXPECT_EQ(cell, QString::fromUtf8(c.cell));
    else
        EXPECT_TRUE(cell.startsWith(QStringLiteral("at least "))) << cell.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, ChartEnd,
    testing::Values(
        EndCase{.name = "completed in ml over minutes",
                .write =
                    [](HistoryFile& history) {
                        const PumpChannelSettings values = channelValues("1", "ml/min");
                        history.startRun("c", T0, Channel::A, values, planFor(values, 300));
                        history.moving("c", T0 + 250, Channel::A);
                        // Completion comes exactly 300 s after moving began at 250 ms.
                        history.status("c", T0 + 300250, Channel::A, "Program Completed");
                        history.end("c", T0 + 300300, "completed", Channel::A, DispensedDose{300000, 4993.5, false});
                    },
                .end = {300.25 / 60, 4.9935},
                .timeUnit = TimeUnit::Minutes,
                .millilitres = true,
                .dashed = false,
                .cell = "4.9935 ml"},
        EndCase{.name = "far limit between whole seconds",
                .write = [](HistoryFile& history) { history.endedRun("f", T0, "far limit", 2105, 3.50833); },
                .end = {2.355, 3.50833},
                .timeUnit = TimeUnit::Seconds,
                .millilitres = false,
                .dashed = false,
                .cell = "3.50833 ul"},
        EndCase{.name = "stop after hours",
                .write = [](HistoryFile& history) { history.endedRun("s", T0, "stopped", 9000000, 15000.75); },
                .end = {9000.25 / 3600, 15000.75},
                .timeUnit = TimeUnit::Hours,
                .millilitres = false,
                .dashed = false,
                .cell = "15000.8 ul"},
        EndCase{.name = "stop not confirmed is a lower bound",
                .write =
                    [](HistoryFile& history) {
                        const PumpChannelSettings values = channelValues("100", "ul/min");
                        history.startRun("n", T0, Channel::A, values, planFor(values, 60));
                        history.moving("n", T0 + 250, Channel::A);
                        history.end("n", T0 + 6600, "stop not confirmed", Channel::A, DispensedDose{3336, 5.56, true});
                    },
                .end = {3.586, 5.56},
                .timeUnit = TimeUnit::Seconds,
                .millilitres = false,
                .dashed = false,
                .cell = "at least 5.56 ul"},
        EndCase{.name = "interrupted is dashed to its last known moment",
                .write =
                    [](HistoryFile& history) {
                        const PumpChannelSettings values = channelValues("100", "ul/min");
                        history.startRun("i", T0, Channel::A, values, planFor(values, 60));
                        history.moving("i", T0 + 250, Channel::A);
                        // No end line follows, so the line must stop, dashed, at this last known
                        // moment, 4.35 s.
                        history.message("i", T0 + 4350, "nothing after this line: the writer was killed");
                    },
                .end = {4.35, interruptedLowerBound()},
                .timeUnit = TimeUnit::Seconds,
                .millilitres = false,
                .dashed = true,
                .cell = nullptr}),
    CaseName());

// A sequence has no line of its own: its chart joins its steps' lines, each
// where its step moved, flat while it waited between them.
TEST(VolumeChart, ASequencesLineRunsThroughItsStepsAndHoldsWhileItWaits)
{
    HistoryFile history;
    const PumpChannelSettings values = channelValues("100", "ul/min");
    // A dose step of `seconds` from `at`: its run starts 10 ms later and moves 250 ms after that.
    const auto doseStep = [&](const std::string& number, std::int64_t at, std::int64_t seconds, double microlitres) {
        const std::string run = "s" + number;
        history.step("seq", at, number, StepState::Running);
        history.startStep(run, at + 10, values, planFor(values, seconds), "seq", number);
        history.moving(run, at + 260, Channel::A);
        // Moving stops exactly seconds after it began, so step 1 spans 0.27 s to 60.27 s from the
        // sequence start.
        history.status(run, at + 260 + seconds * 1000, Channel::A, "Program Completed");
        history.end(run, at + 290 + seconds * 1000, "completed", Channel::A,
                    DispensedDose{seconds * 1000, microlitres, false});
        history.step("seq", at + 300 + seconds * 1000, number, StepState::Done);
    };
    history.startSequence("seq", T0, 3, "ul/min");
    doseStep("1", T0 + 10, 60, 100);
    history.step("seq", T0 + 60320, "2", StepState::Running);  // a wait of 30 s
    history.step("seq", T0 + 90320, "2", StepState::Done);
    doseStep("3", T0 + 90330, 30, 50);
    history.end("seq", T0 + 120640, "completed", Channel::A, DispensedDose{90'000, 150, false});
    HistoryWindow window(history.qpath());
    window.setClock([] { return T0 + DAY_MS; });
    ASSERT_TRUE(startAndLoad(window));
    // The chart shows the selected job, and the sequence row, listed above its steps, must be the
    // one selected.
    ASSERT_EQ(window.selectedJobId(), QStringLiteral("seq"));

    const QLineSeries* series = window.chart()->seriesOf(Channel::A);
    ASSERT_NE(series, nullptr);
    const ChartScale& scale = window.chart()->scale();
    // Corners in seconds and ul from the sequence start. Step 1 moves from 0.27 s (10 + 260 ms) to
    // 60.27 s, reaching 100 ul. The line holds flat through the 30 s wait. Step 3 moves from 90.59
    // s (90330 + 260 ms) to 120.59 s, adding 50 ul.
    const std::vector<QPointF> corners = {{0.27, 0}, {60.27, 100}, {90.59, 100}, {120.59, 150}};
    ASSERT_EQ(series->count(), int(corners.size()));
    for (std::size_t i = 0; i < corners.size(); ++i) {
        EXPECT_DOUBLE_EQ(series->at(int(i)).x(), scale.toChart(corners[i]).x()) << i;
        EXPECT_DOUBLE_EQ(series->at(int(i)).y(), scale.toChart(corners[i]).y()) << i;
    }
    EXPECT_EQ(series->pen().style(), Qt::SolidLine);
    // 150 ul is the sequence's own recorded dose, equal to its steps' 100 + 50.
    EXPECT_EQ(window.chart()->summary(), QStringLiteral("Syringe Pump A: 150 ul over its steps, completed."));
}

// A job built by hand, with no history: A moves 400 ul over 4 s, and B moves 2500 ul over 2.5 s
// flagged as millilitres, both from 0.25 s.
JobView twoChannelJob()
{
    JobView job;
    job.outcome = QStringLiteral("far limit");
    job.channels[0] = ChannelView{.used = true, .fromSeconds = 0.25, .movedSeconds = 4, .microlitres = 400};
    job.channels[1] = ChannelView{.used = true, .fromSeconds = 0.25, .movedSeconds = 2.5, .microlitres = 2500, .millilitres = true};
    return job;
}

TEST(VolumeChart, SummaryNamesEachChannelItsFinalVolumeAndTheOutcome)
{
    const JobView job = twoChannelJob();
    VolumeChart chart;
    chart.showJob(&job);
    // B's volume reads 2.5 ml in the text (2500 ul / 1000), while its point stays at 2500 on the
    // shared ul axis.
    EXPECT_EQ(chart.summary(), QStringLiteral("Syringe Pump A: 400 ul, far limit. Syringe Pump B: 2.5 ml, far limit."));
    EXPECT_EQ(chart.accessibleDescription(), chart.summary());
    // ul and ml channels share an axis in ul.
    EXPECT_FALSE(chart.scale().millilitres);
    EXPECT_DOUBLE_EQ(chart.seriesOf(Channel::B)->at(1).y(), 2500);
}

TEST(VolumeChart, AJobThatMovedNothingHasNoLine)
{
    // Only the outcome is set, so there is no channel volume to draw and the summary says so.
    JobView home;
    home.outcome = QStringLiteral("completed");
    VolumeChart chart;
    chart.showJob(&home);
    EXPECT_EQ(chart.seriesOf(Channel::A), nullptr);
    EXPECT_EQ(chart.seriesOf(Channel::B), nullptr);
    EXPECT_EQ(chart.summary(), QStringLiteral("No volume delivered: completed."));
}

} // namespace
