/*
 * Helpers for the history window tests: a wait for the first load, a fixed instant T0, channel
 * settings with matching run plans, and HistoryFile. HistoryFile owns a temporary folder and
 * appends records through appendHistoryRecord and recordText, so the file holds the same chained
 * lines the writing programs produce. Each writer method builds one record body and passes it to
 * add. add throws when an append fails, so a test stops at the first line it cannot write.
 * appendRaw writes bytes outside that writer, which lets a test put in lines the chain does not
 * cover.
 */
#pragma once

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <string>

#include "dispensed_dose.h"
#include "history_file.h"
#include "history_record.h"
#include "history_window.h"
#include "run_plan.h"

// Starts the window and waits until it shows the history as it stands.
inline bool startAndLoad(HistoryWindow& window)
{
    // qWaitFor keeps the event loop running until loading() is false, and returns false if it
    // times out first.
    window.start();
    return QTest::qWaitFor([&] { return !window.loading(); });
}

// 2026-12-13 08:00:00 UTC, in milliseconds since 1970.
inline const std::int64_t T0 = QDateTime(QDate(2026, 12, 13), QTime(8, 0), Qt::UTC).toMSecsSinceEpoch();

inline PumpChannelSettings channelValues(const char* flowRate, const char* flowUnit)
{
    // Only the rate and the unit vary; everything else is fixed, and the channel is selected.
    PumpChannelSettings values;
    values.syringeVolume = "10ul";
    values.syringeDiameter = "4.61";
    values.flowRate = flowRate;
    values.flowUnit = flowUnit;
    values.targetMode = "Duration";
    values.targetValue = "1";
    values.targetUnit = "Hours";
    values.selected = 1;
    return values;
}

inline RunPlan planFor(const PumpChannelSettings& values, std::uint32_t seconds)
{
    // The timer count and prescaler come from stepTimerSetting for these values; the run length is
    // given in seconds.
    const StepTimerSetting timer = stepTimerSetting(values);
    return RunPlan{.timerCount = timer.timerCount, .prescaler = timer.prescaler, .durationSeconds = seconds};
}

// A run history in a folder of its own, written line by line with the
// history's own writer, as the console and pump-run write it.
class HistoryFile {
public:
    // The history's place within the folder: folders in it come with the first line.
    explicit HistoryFile(const QString& name = QStringLiteral("history.jsonl"))
        : path_(folder_.filePath(name).toStdString())
    {
    }

    const std::string& path() const { return path_; }
    QString qpath() const { return QString::fromStdString(path_); }

    void startRun(const std::string& job, std::int64_t ms, Channel channel, const PumpChannelSettings& values,
                  const RunPlan& plan, const std::string& user = "ada", const std::string& program = "/home/ada/mix.txt")
    {
        add(job, ms, runStart(channel, values, plan, user, program));
    }
    // A sequence whose dose steps run channel A in the flow unit's family.
    void startSequence(const std::string& job, std::int64_t ms, std::int64_t steps, const std::string& flowUnitA)
    {
        // Starts from a run with empty values and plan, then drops the plans, sets channel A's
        // flow unit, and selects A but not B.
        JobStart start = runStart(Channel::A, {}, {}, "ada", "/home/ada/wash.sequence.json");
        start.kind = "sequence";
        start.programSha256 = std::string(64, 'b');
        start.plans.reset();
        start.values[0].flowUnit = flowUnitA;
        start.values[0].selected = 1;
        start.values[1].selected = 0;
        start.sequenceName = "Wash";
        start.sequenceSteps = steps;
        add(job, ms, start);
    }
    void step(const std::string& job, std::int64_t ms, const std::string& number, StepState state,
              std::optional<std::string> text = std::nullopt)
    {
        add(job, ms, JobStep{number, state, std::move(text)});
    }
    // A dose step's run of channel A.
    void startStep(const std::string& job, std::int64_t ms, const PumpChannelSettings& values, const RunPlan& plan,
                   const std::string& sequence, const std::string& step)
    {
        // inSequence ties this run to its sequence job and step number.
        JobStart start = runStart(Channel::A, values, plan, "ada", "/home/ada/wash.sequence.json");
        start.inSequence = SequencePlace{sequence, step};
        add(job, ms, start);
    }
    void moving(const std::string& job, std::int64_t ms, Channel channel) { add(job, ms, JobMotion{channel}); }
    void status(const std::string& job, std::int64_t ms, Channel channel, const std::string& text)
    {
        add(job, ms, JobStatus{channel, text});
    }
    void message(const std::string& job, std::int64_t ms, const std::string& text) { add(job, ms, JobMessage{text}); }
    // Writes a JobProgress line, as a moving channel does while it keeps moving.
    void stillMoving(const std::string& job, std::int64_t ms, Channel channel) { add(job, ms, JobProgress{channel}); }
    void end(const std::string& job, std::int64_t ms, const std::string& outcome, Channel channel, DispensedDose dose)
    {
        // Only the given channel's dispensed slot is set; the other keeps its default.
        JobEnd end;
        end.outcome = outcome;
        end.dispensed[channelIndex(channel)] = dose;
        add(job, ms, end);
    }
    // A whole run of channel A at 100 ul/min that ends as `outcome` after `movedMs`.
    void endedRun(const std::string& job, std::int64_t startMs, const std::string& outcome, std::int64_t movedMs,
                  double microlitres, const std::string& user = "ada", const std::string& program = "/home/ada/mix.txt")
    {
        // The plan lasts 60 s at 100 ul/min. Motion starts 250 ms after the start line, and the
        // end line at startMs + 250 + movedMs reports movedMs and the given microlitres as exact,
        // not as a lower bound.
        const PumpChannelSettings values = channelValues("100", "ul/min");
        startRun(job, startMs, Channel::A, values, planFor(values, 60), user, program);
        moving(job, startMs + 250, Channel::A);
        end(job, startMs + 250 + movedMs, outcome, Channel::A, DispensedDose{movedMs, microlitres, false});
    }
    void appendRaw(const QByteArray& bytes)
    {
        QFile file(qpath());
        // Fails both when the file cannot be opened and on a short write.
        if (!file.open(QIODevice::Append) || file.write(bytes) != bytes.size())
            throw std::runtime_error("cannot append to the history");
    }

private:
    static JobStart runStart(Channel channel, const PumpChannelSettings& values, const RunPlan& plan,
                             const std::string& user, const std::string& program)
    {
        // Identity fields get fixed values; values and plan are set only for the given channel,
        // and the other channel's plan stays default.
        JobStart start;
        start.source = "console";
        start.kind = "run";
        start.version = "1.0.0";
        start.user = user;
        start.host = "lab1";
        start.port = "/dev/ttyUSB0";
        start.programPath = program;
        start.values[channelIndex(channel)] = values;
        start.plans = std::array<RunPlan, 2>{};
        (*start.plans)[channelIndex(channel)] = plan;
        return start;
    }

    template <typename Body> void add(const std::string& job, std::int64_t ms, Body body)
    {
        // ms is taken as milliseconds since the epoch on the system clock.
        const HistoryRecord record{job, std::chrono::system_clock::time_point(std::chrono::milliseconds(ms)), std::move(body)};
        // appendHistoryRecord reports failure as an optional error, whose text becomes the
        // exception.
        if (const auto error = appendHistoryRecord(path_, recordText(record)))
            throw std::runtime_error(error->text());
    }

    // Must stay declared before path_, because path_ is built from this folder and members are
    // initialized in declaration order.
    QTemporaryDir folder_;
    std::string path_;
};
