/*
 * Turns a job summary from the history reader into what the window shows: its state at a given
 * moment, its outcome and per-channel volume text, and a full JobView with timeline events and
 * channel figures. A job without an outcome is judged running or interrupted by a deadline built
 * from its last line and its planned motions. Channel figures for a running job are computed from
 * the dose formula over the time moved so far; for a finished one they are copied from the
 * recorded dose.
 */
#include "job_summary_view.h"

#include <algorithm>

#include "dispensed_dose.h"
#include "history_reader.h"
#include "volume_text.h"

namespace {

constexpr std::int64_t GRACE_MS = 30'000;
// Extra time allowed after the last line when the start line carries no plans.
constexpr std::int64_t HOMING_MS = 120'000;

bool movesChannel(const JobSummary& job, Channel channel)
{
    // A channel counts as moved only with a start line, plans, and its selected value equal to 1.
    return job.hasStart && job.start->plans && job.start->values[channelIndex(channel)].selected == 1;
}

bool inMillilitres(const JobSummary& job, Channel channel)
{
    return job.start->values[channelIndex(channel)].flowUnit.starts_with("ml");
}

std::optional<std::int64_t> movingSince(const JobSummary& job, Channel channel)
{
    const auto span = motionSpan(job, channel);
    return span ? std::optional(span->fromMs) : std::nullopt;
}

QString fromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString eventText(const JobEvent& event)
{
    // An unset channel gives no prefix; any set channel other than A is shown as B.
    const QString channel = event.channel == Channel::A ? QStringLiteral("A: ") : event.channel ? QStringLiteral("B: ") : QString();
    switch (event.kind) {
    case JobEvent::Kind::Moving:
        return channel + QStringLiteral("started moving");
    case JobEvent::Kind::Status:
        return channel + fromUtf8(event.text);
    case JobEvent::Kind::Message:
        return QStringLiteral("Message: ") + fromUtf8(event.text);
    }
    return {};
}

QDateTime utc(std::int64_t ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

} // namespace

JobState jobState(const JobSummary& job, std::int64_t nowMs)
{
    if (job.outcome)
        return JobState::Ended;
    if (!job.hasStart || job.damaged)
        return JobState::Interrupted;
    // Example: last line at 10,000 ms, channel A planned for 60 s and moving since 5,000 ms: the
    // deadline is max(10,000, 5,000 + 60,000) = 65,000, so the job runs until nowMs passes 95,000.
    std::int64_t deadline = job.lastMs() + (job.start->plans ? 0 : HOMING_MS);
    for (Channel channel : {Channel::A, Channel::B}) {
        if (!movesChannel(job, channel))
            continue;
        // A channel with no known motion start is timed from the last line.
        const std::int64_t from = movingSince(job, channel).value_or(job.lastMs());
        deadline = std::max(deadline, from + std::int64_t{(*job.start->plans)[channelIndex(channel)].durationSeconds} * 1000);
    }
    return nowMs <= deadline + GRACE_MS ? JobState::Running : JobState::Interrupted;
}

QString outcomeText(const JobSummary& job, JobState state)
{
    return state == JobState::Running ? QStringLiteral("running") : fromUtf8(job.outcomeText());
}

QString channelVolumeText(const JobSummary& job, Channel channel, JobState state)
{
    if (!movesChannel(job, channel))
        return {};
    if (state == JobState::Running)
        return QStringLiteral("running");
    const auto& dose = job.dispensed[channelIndex(channel)];
    if (!dose)
        return QStringLiteral("unknown");
    return volumeText(dose->microlitres, inMillilitres(job, channel), dose->lowerBound);
}

JobView jobView(const JobSummary& job, std::int64_t nowMs)
{
    JobView view;
    view.id = fromUtf8(job.job);
    view.start = utc(job.startMs);
    view.state = jobState(job, nowMs);
    view.outcome = outcomeText(job, view.state);
    if (job.hasStart)
        view.events.push_back({view.start, QStringLiteral("Job started: %1 from %2 on %3")
                                               .arg(fromUtf8(job.start->kind), fromUtf8(job.start->source), fromUtf8(job.start->port))});
    for (const JobEvent& event : job.events)
        view.events.push_back({utc(event.timeMs), eventText(event)});
    // The end event is stamped with the time of the job's last line.
    if (job.outcome)
        view.events.push_back({utc(job.lastMs()), QStringLiteral("Job ended: ") + fromUtf8(*job.outcome)});

    for (Channel channel : {Channel::A, Channel::B}) {
        if (!movesChannel(job, channel))
            continue;
        const std::size_t c = channelIndex(channel);
        const PumpChannelSettings& values = job.start->values[c];
        const RunPlan& plan = (*job.start->plans)[c];
        const std::optional<std::int64_t> from = movingSince(job, channel);
        ChannelView& shown = view.channels[c];
        shown.used = true;
        shown.millilitres = inMillilitres(job, channel);
        // Offset from the job's start; a channel with no motion yet is placed at now while the job
        // runs, otherwise at the start itself (0 s).
        shown.fromSeconds = static_cast<double>(from.value_or(view.state == JobState::Running ? nowMs : job.startMs) - job.startMs) / 1000;
        shown.plannedSeconds = plan.durationSeconds;
        if (const auto whole = dispensedDose(values, plan, std::int64_t{plan.durationSeconds} * 1000, false))
            shown.plannedMicrolitres = whole->microlitres;
        if (view.state == JobState::Running) {
            // A channel that showed its end (completed, far limit, stopped)
            // stops growing there while the job waits for its box.
            const auto span = motionSpan(job, channel);
            // Time moved so far is capped at the recorded end of motion, if any, and at nowMs;
            // with no motion span it is 0.
            const std::int64_t moved = span ? std::min(nowMs, span->toMs.value_or(nowMs)) - span->fromMs : 0;
            if (const auto soFar = dispensedDose(values, plan, moved, false)) {
                shown.movedSeconds = static_cast<double>(soFar->milliseconds) / 1000;
                shown.microlitres = soFar->microlitres;
            }
        } else if (const auto& dose = job.dispensed[c]) {
            shown.movedSeconds = static_cast<double>(dose->milliseconds) / 1000;
            shown.microlitres = dose->microlitres;
            shown.lowerBound = dose->lowerBound;
        }
    }
    return view;
}
