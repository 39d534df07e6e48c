/*
 * Turns a recorded JobSummary into the JobView that the history window's chart and timeline draw,
 * and gives the state, outcome and volume words the listings share. jobView fills the id, start,
 * state, outcome and timeline events, then for each channel the job moved works out when motion
 * began, what the plan delivers and what was delivered. A running job's volume so far comes from
 * dispensedDose over the motion elapsed up to nowMs; an ended or interrupted one uses the recorded
 * dose. A sequence's channel lines come from showSteps, which stacks each step's delivered volume
 * on top of the steps before it.
 */
#include "job_summary_view.h"

#include <algorithm>

#include "dispensed_dose.h"
#include "history_reader.h"
#include "job_words.h"

namespace {

bool movesChannel(const JobSummary& job, Channel channel)
{
    // The short-circuit checks hasStart before start is dereferenced; only a selected flag of
    // exactly 1 counts as moving.
    return job.hasStart && job.start->plans && job.start->values[channelIndex(channel)].selected == 1;
}

std::optional<std::int64_t> movingSince(const JobSummary& job, Channel channel)
{
    const auto span = motionSpan(job, channel);
    // The millisecond the channel's motion span begins, or nullopt when motionSpan finds no span.
    return span ? std::optional(span->fromMs) : std::nullopt;
}

QString fromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QDateTime utc(std::int64_t ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

// A sequence's channels: each step's line placed at the step's start and
// raised by what the steps before it delivered.
void showSteps(const JobSummary& sequence, const std::vector<const JobSummary*>& steps, std::int64_t nowMs,
               JobView& view)
{
    // Running totals per channel, from zero, so each step's line starts where the previous step's
    // ended. Example: step 1 delivered 100 µl; step 2 starts 30 s after the sequence, moves 2 s in
    // for 10 s and delivers 50 µl, giving corners (32, 100) and (42, 150).
    std::array<double, 2> delivered{};
    for (const JobSummary* step : steps) {
        // Each step is viewed without steps of its own, so its channels hold its own straight
        // line.
        const JobView stepView = jobView(*step, nowMs);
        const double startSeconds = static_cast<double>(step->startMs - sequence.startMs) / 1000;
        for (std::size_t c = 0; c < delivered.size(); ++c) {
            const ChannelView& dose = stepView.channels[c];
            if (!dose.used)
                continue;
            ChannelView& shown = view.channels[c];
            const double from = startSeconds + dose.fromSeconds;
            shown.stepCorners.emplace_back(from, delivered[c]);
            delivered[c] += dose.microlitres;
            shown.stepCorners.emplace_back(from + dose.movedSeconds, delivered[c]);
            shown.used = true;
            // The unit comes from the sequence's own start values, not from the step.
            shown.millilitres = inMillilitres(sequence.start->values[c].flowUnit);
        }
    }
}

} // namespace

JobState jobState(const JobSummary& job, std::int64_t nowMs)
{
    // Only an undamaged job with an outcome counts as ended; otherwise the outcome word decides
    // between running and interrupted.
    if (job.outcome && !job.damaged)
        return JobState::Ended;
    return outcomeWord(jobFacts(job), nowMs) == "running" ? JobState::Running : JobState::Interrupted;
}

QString outcomeText(const JobSummary& job, std::int64_t nowMs)
{
    const std::string_view word = outcomeWord(jobFacts(job), nowMs);
    return QString::fromUtf8(word.data(), static_cast<qsizetype>(word.size()));
}

QString channelVolumeText(const JobSummary& job, Channel channel, std::int64_t nowMs)
{
    return fromUtf8(jobWords(jobFacts(job), nowMs).channels[channelIndex(channel)].volume);
}

JobView jobView(const JobSummary& job, std::int64_t nowMs, const std::vector<const JobSummary*>& steps)
{
    JobView view;
    view.id = fromUtf8(job.job);
    // A job without a start record is dated by its last recorded moment.
    view.start = utc(job.hasStart ? job.startMs : job.lastMs());
    view.state = jobState(job, nowMs);
    view.outcome = outcomeText(job, nowMs);
    for (const TimelineEntry& entry : timeline(job))
        view.events.push_back({utc(entry.timeMs), fromUtf8(entry.text)});

    if (job.start->isSequence())
        showSteps(job, steps, nowMs, view);
    for (Channel channel : {Channel::A, Channel::B}) {
        if (job.start->isSequence())
            view.channels[channelIndex(channel)].total = channelVolumeText(job, channel, nowMs);
        if (!movesChannel(job, channel))
            continue;
        const std::size_t c = channelIndex(channel);
        const PumpChannelSettings& values = job.start->values[c];
        const RunPlan& plan = (*job.start->plans)[c];
        const std::optional<std::int64_t> from = movingSince(job, channel);
        ChannelView& shown = view.channels[c];
        shown.used = true;
        shown.millilitres = inMillilitres(values.flowUnit);
        // Without a motion span, a running channel starts at now and any other at the job's start.
        // Example: running job started at 12:00:00, no span yet, now 12:00:05, so fromSeconds is
        // 5.
        shown.fromSeconds = static_cast<double>(from.value_or(view.state == JobState::Running ? nowMs : job.startMs) - job.startMs) / 1000;
        shown.plannedSeconds = plan.durationSeconds;
        // The duration is widened to 64 bits before the multiply into milliseconds.
        if (const auto whole = dispensedDose(values, plan, std::int64_t{plan.durationSeconds} * 1000, false))
            shown.plannedMicrolitres = whole->microlitres;
        if (view.state == JobState::Running) {
            // A channel that showed its end (completed, far limit, stopped)
            // stops growing there while the job waits for its box.
            const auto span = motionSpan(job, channel);
            // Motion time runs to the earlier of now and the span's end, or is 0 without a span.
            // Example: span from 1000 to 6000 ms, now 9000, so 5000 ms.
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
