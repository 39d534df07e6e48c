/*
 * Runs an unrolled sequence step by step through a Session. A dose step starts a job, a wait step
 * counts down on waitTick, and any other step waits until resume. The job's end comes in two
 * calls: sessionEvent stores the outcome and amounts, and jobFinished reads them to pick the next
 * step. phase_ orders the endings: Step is normal, Pausing holds a dose being stopped, Ending
 * waits for the box or the job, and Closing sets over_.
 */
#include "sequence_runner.h"

#include <cmath>
#include <cstdio>

#include "countdown_clock.h"
#include "dispensed_dose.h"
#include "job_words.h"
#include "session.h"
#include "units.h"

namespace {

constexpr const char* COMPLETED_MESSAGE = "Sequence completed";
constexpr const char* TERMINATED_MESSAGE = "Program Terminated";

// A missing total starts at zero; once any part is a lower bound, the total stays one.
void add(std::optional<DispensedDose>& total, const DispensedDose& part)
{
    if (!total)
        total = DispensedDose{};
    total->milliseconds += part.milliseconds;
    total->microlitres += part.microlitres;
    total->lowerBound = total->lowerBound || part.lowerBound;
}

// A number as a field takes it: plain decimals, enough digits for the volume.
std::string decimalText(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", value);
    std::string shown(text);
    // Trailing zeros go, then a bare point: 1.25 gives "1.250000", then "1.25", and 3.0 gives
    // "3.", then "3".
    shown.erase(shown.find_last_not_of('0') + 1);
    if (shown.back() == '.')
        shown.pop_back();
    return shown;
}

} // namespace


std::string SequenceProgress::stateText() const
{
    switch (state) {
    case State::Running: return "running";
    case State::Waiting: return "waiting";
    case State::WaitingForOperator: return "waiting for the operator";
    case State::Paused: return "paused";
    }
    // Reached only for a state outside the listed values.
    return "running";
}

std::optional<std::string> SequenceProgress::operatorText() const
{
    if (state != State::WaitingForOperator)
        return std::nullopt;
    return std::get<OperatorStep>(step().action).text;
}

SequenceRunner::SequenceRunner(Session& session, std::string path, std::string sha256, Sequence sequence)
    : session_(session), sha256_(std::move(sha256))
{
    progress_.path = std::move(path);
    progress_.sequence = std::move(sequence);
    // One state text per unrolled step, indexed by progress_.current.
    progress_.stepStates.assign(progress_.sequence.unrolled.size(), "pending");
}

void SequenceRunner::start()
{
    session_.tellSequence(SequenceStartedEvent{progress_.path, sha256_, progress_.sequence.unrolled.size(),
                                               progress_.sequence.name});
    beginStep();
}

void SequenceRunner::setState(SequenceProgress::State state, const std::string& stepState)
{
    progress_.state = state;
    progress_.stepStates[progress_.current] = stepState;
}

void SequenceRunner::tellStep(const std::string& state)
{
    session_.tellSequence(SequenceStepEvent{progress_.step().number, state, progress_.operatorText()});
}

void SequenceRunner::beginStep()
{
    phase_ = Phase::Step;
    // Lets resume tell a step that is under way from one that must begin whole.
    stepBegun_ = true;
    const UnrolledStep& step = progress_.step();
    if (const auto* dose = std::get_if<DoseStep>(&step.action)) {
        // Sums what this step's dose delivered across pause and resume parts; restOfDose subtracts
        // it.
        partsDispensed_ = {};
        setState(SequenceProgress::State::Running, "running");
        tellStep("running");
        runDose(dose->records());
    } else if (const auto* wait = std::get_if<WaitStep>(&step.action)) {
        setState(SequenceProgress::State::Waiting, "waiting");
        tellStep("waiting");
        beginWait(wait->seconds);
    } else {
        setState(SequenceProgress::State::WaitingForOperator, "waiting for the operator");
        tellStep("waiting for the operator");
    }
}

// The channels the dose names run; the other keeps its values, not selected.
void SequenceRunner::runDose(const std::array<PumpChannelSettings, 2>& records)
{
    // Starts from the session's records so the channel not run keeps its values, only unselected.
    std::array<PumpChannelSettings, 2> shown = session_.state().records;
    const auto& dose = std::get<DoseStep>(progress_.step().action);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        // A channel runs only when the dose names it and its record has selected set to 1.
        if (dose.channels[i] && records[i].selected == 1)
            shown[i] = records[i];
        else
            shown[i].selected = 0;
    }
    stepOutcome_.reset();
    jobRuns_ = true;
    // A refused start ends the sequence as stopped without the usual box, showing the refusal
    // instead.
    if (CommandResult started = session_.startSequenceJob(shown); !started.ok()) {
        jobRuns_ = false;
        session_.showSequenceMessage(*started.refusal);
        end("stopped", false);
    }
}

void SequenceRunner::beginWait(std::uint32_t seconds)
{
    progress_.waitLeft = seconds;
    session_.startSequenceWait();
}

void SequenceRunner::waitTick()
{
    // The guard keeps a count already at 0 from wrapping. A 3 s wait ends on the third tick.
    if (progress_.waitLeft > 0)
        --progress_.waitLeft;
    session_.tellSequence(SequenceClockEvent{progress_.waitLeft});
    if (progress_.waitLeft == 0) {
        session_.stopSequenceWait();
        stepDone();
    }
}

void SequenceRunner::stepDone()
{
    progress_.stepStates[progress_.current] = "done";
    tellStep("done");
    // Past the last step, current is pulled back so it still indexes a step while the sequence
    // ends completed.
    if (++progress_.current == progress_.sequence.unrolled.size()) {
        --progress_.current;
        end("completed", true);
        return;
    }
    beginStep();
}

void SequenceRunner::sessionEvent(const SessionEvent& event)
{
    // Job ends count only while this runner has a dose job running.
    if (const auto* ended = std::get_if<JobEndedEvent>(&event); ended && jobRuns_)
        doseEnded(*ended);
}

void SequenceRunner::doseEnded(const JobEndedEvent& ended)
{
    stepOutcome_ = ended.result.outcome;
    for (std::size_t i = 0; i < ended.dispensed.size(); ++i) {
        if (!ended.dispensed[i])
            continue;
        add(progress_.dispensed[i], *ended.dispensed[i]);
        partsDispensed_[i].milliseconds += ended.dispensed[i]->milliseconds;
        partsDispensed_[i].microlitres += ended.dispensed[i]->microlitres;
    }
    const JobOutcome outcome = ended.result.outcome;
    // Completed and Ended both count as the dose done.
    const bool done = outcome == JobOutcome::Completed || outcome == JobOutcome::Ended;
    // While pausing, a finished dose or the pause's own Terminated is left to jobFinished.
    if (phase_ == Phase::Pausing && (done || outcome == JobOutcome::Terminated))
        return;
    // Any other outcome ends the sequence under that outcome's word, without the sequence's own
    // box.
    if (!done)
        end(std::string(outcomeWord(jobOutcomeName(outcome))), false);
}

void SequenceRunner::jobFinished()
{
    jobRuns_ = false;
    const bool done = stepOutcome_ == JobOutcome::Completed || stepOutcome_ == JobOutcome::Ended;
    // A job that ran on after end() was called is what Ending waited for.
    if (phase_ == Phase::Ending) {
        phase_ = Phase::Closing;
        over_ = true;
        return;
    }
    if (phase_ == Phase::Pausing) {
        if (done) {
            // The step ended before the stop reached it: the sequence stops
            // before the next one.
            progress_.stepStates[progress_.current] = "done";
            tellStep("done");
            if (++progress_.current == progress_.sequence.unrolled.size()) {
                --progress_.current;
                end("completed", true);
                return;
            }
            // The next step is held unbegun, so resume starts it whole.
            stepBegun_ = false;
        }
        // A dose cut short stays begun; resume then runs only its rest.
        phase_ = Phase::Step;
        setState(SequenceProgress::State::Paused, "paused");
        tellStep("paused");
        return;
    }
    if (done)
        stepDone();
}

CommandResult SequenceRunner::pause()
{
    // Pause works only in the Step phase, so it is refused while a pause's stop is still under
    // way.
    if (phase_ != Phase::Step)
        return CommandResult::refused("The sequence is ending.");
    switch (progress_.state) {
    case SequenceProgress::State::Paused: return CommandResult::refused("The sequence is paused already.");
    case SequenceProgress::State::WaitingForOperator:
        return CommandResult::refused("The sequence waits for the operator already.");
    case SequenceProgress::State::Waiting:
        // waitLeft is kept, so resume goes on from the seconds left.
        session_.stopSequenceWait();
        setState(SequenceProgress::State::Paused, "paused");
        tellStep("paused");
        return CommandResult::done();
    case SequenceProgress::State::Running:
        // Pausing is set before the stop, so the job's end is taken as a pause rather than an
        // ending.
        phase_ = Phase::Pausing;
        session_.stopSequenceJob(false);
        return CommandResult::done();
    }
    return CommandResult::done();
}

CommandResult SequenceRunner::resume()
{
    if (phase_ != Phase::Step)
        return CommandResult::refused("The sequence is ending.");
    // Resuming an operator step finishes it and moves on.
    if (progress_.state == SequenceProgress::State::WaitingForOperator) {
        stepDone();
        return CommandResult::done();
    }
    if (progress_.state != SequenceProgress::State::Paused)
        return CommandResult::refused("The sequence is not paused.");
    tellStep("resumed");
    // Held before it began (the dose before it ended as the pause came): the
    // step runs whole, as it would have.
    if (!stepBegun_) {
        beginStep();
        return CommandResult::done();
    }
    const UnrolledStep& step = progress_.step();
    if (std::holds_alternative<WaitStep>(step.action)) {
        setState(SequenceProgress::State::Waiting, "waiting");
        beginWait(progress_.waitLeft);
        return CommandResult::done();
    }
    if (!std::holds_alternative<DoseStep>(step.action))
        return CommandResult::done();
    const auto rest = restOfDose();
    // With nothing left on either channel, the state leaves Paused and the step is counted done.
    if (!rest[0] && !rest[1]) {
        setState(SequenceProgress::State::Running, "running");
        stepDone();
        return CommandResult::done();
    }
    // A channel with no rest keeps a default record.
    std::array<PumpChannelSettings, 2> records;
    for (std::size_t i = 0; i < records.size(); ++i)
        if (rest[i])
            records[i] = *rest[i];
    setState(SequenceProgress::State::Running, "running");
    runDose(records);
    return CommandResult::done();
}

// A T_Volume channel's rest is its target less what it delivered, in the
// target's unit; a Duration channel's the whole seconds left. A rest that
// rounds to 0 s leaves the channel nothing to do.
std::array<std::optional<PumpChannelSettings>, 2> SequenceRunner::restOfDose() const
{
    std::array<std::optional<PumpChannelSettings>, 2> rest;
    const auto& dose = std::get<DoseStep>(progress_.step().action);
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (!dose.channels[i])
            continue;
        PumpChannelSettings record = dose.channels[i]->record;
        if (record.targetMode == VOLUME_MODE) {
            // Any unit other than "ml" counts as microlitres.
            const double perUnit = record.targetUnit == "ml" ? 1000.0 : 1.0;
            // Example: a 2 ml target with 500 µl delivered leaves 1500 µl, shown as "1.5" in ml.
            const double left = std::stod(record.targetValue) * perUnit - partsDispensed_[i].microlitres;
            if (left <= 0)
                continue;
            record.targetValue = decimalText(left / perUnit);
        } else {
            const double leftMs = double(dose.channels[i]->plan.durationSeconds) * 1000.0
                - double(partsDispensed_[i].milliseconds);
            // Example: a 60 s plan with 42600 ms delivered leaves 17400 ms, rounded to 17 s. A
            // rest of 400 ms rounds to 0 and is skipped below.
            const auto seconds = std::llround(std::max(0.0, leftMs) / 1000.0);
            record.targetValue = std::to_string(seconds);
            record.targetUnit = "Second";
        }
        const auto seconds = targetSeconds(record);
        if (!seconds || *seconds == 0)
            continue;
        rest[i] = record;
    }
    return rest;
}

void SequenceRunner::stop()
{
    if (phase_ == Phase::Ending || phase_ == Phase::Closing)
        return;
    if (jobRuns_) {
        // The job's own STOP: its box waits as after a run, and the sequence
        // ends as stopped once the job tells its end.
        phase_ = Phase::Step;
        session_.stopSequenceJob(true);
        return;
    }
    // With no job running, any wait's clock stops and the sequence ends with its own box.
    session_.stopSequenceWait();
    end("stopped", true);
}

// The outcome is told before its box is dismissed; with no job left to show
// one, the sequence shows its own.
void SequenceRunner::end(const std::string& outcome, bool withBox)
{
    // end takes effect once; later calls change nothing.
    if (phase_ == Phase::Ending || phase_ == Phase::Closing)
        return;
    // A completed sequence keeps the last step's "done"; any other outcome overwrites the current
    // step's state.
    if (outcome != "completed")
        progress_.stepStates[progress_.current] = outcome;
    progress_.outcome = outcome;
    phase_ = Phase::Ending;
    session_.tellSequence(SequenceEndedEvent{outcome, progress_.dispensed});
    if (!withBox)
        return;
    // If the box cannot be shown, the runner closes at once; otherwise messageDismissed closes it.
    if (!session_.showSequenceMessage(outcome == "completed" ? COMPLETED_MESSAGE : TERMINATED_MESSAGE)) {
        phase_ = Phase::Closing;
        over_ = true;
    }
}

void SequenceRunner::messageDismissed()
{
    // While the job still runs, closing waits for jobFinished.
    if (phase_ == Phase::Ending && !jobRuns_) {
        phase_ = Phase::Closing;
        over_ = true;
    }
}
