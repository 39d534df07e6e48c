/*
 * Turns session events into run-history lines. sessionEvent sends job and sequence starts to
 * started and sequenceStarted, which build a JobStart and open a JobHistory in job_ or sequence_;
 * every other event is routed under mutex_ to those histories. The flags moving_ and
 * sequenceWaits_ are shared with the progress_ thread running noteProgress. While either flag
 * shows activity, that thread writes a still-moving or still-waiting line every progressPeriod_.
 * setMoving and setSequenceWaits expect mutex_ to be held and wake the thread only when a flag
 * really changes.
 */
#include "history_recorder.h"

#include <type_traits>
#include <utility>

#include <pwd.h>
#include <unistd.h>

#include "job_outcome.h"
#include "program_file.h"
#include "session.h"
#include "sequence_runner.h"
#include "sha256_hex.h"

// progress_ is declared last, so every member noteProgress reads is already built when the thread
// starts here.
HistoryRecorder::HistoryRecorder(Session& session, HistoryWriter& writer, Program program,
                                 std::chrono::milliseconds progressPeriod)
    : session_(session), writer_(writer), program_(std::move(program)), progressPeriod_(progressPeriod),
      progress_([this](std::stop_token stop) { noteProgress(stop); })
{
    // Subscribing in the body means no event reaches the recorder before all its members exist.
    session_.subscribe(*this);
}

HistoryRecorder::~HistoryRecorder()
{
    // After this, progress_ is destroyed before the other members; the jthread destructor requests
    // stop and joins, so the thread never sees a dead member.
    session_.unsubscribe(*this);
}

void HistoryRecorder::noteProgress(std::stop_token stop)
{
    std::unique_lock lock(mutex_);
    // Sleeps while nothing is active; returns false only when stop is requested with nothing
    // active, which ends the thread.
    while (motion_.wait(lock, stop, [this] { return active(); })) {
        // Woken when the motion or the wait ends, so that no timeout is left
        // to wake an idle program later.
        if (motion_.wait_for(lock, stop, progressPeriod_, [this] { return !active(); }))
            continue;
        // The timed wait also returns false on a stop request while still active; this keeps a
        // line from being written at shutdown.
        if (stop.stop_requested())
            return;
        for (Channel channel : {Channel::A, Channel::B})
            if (job_ && moving_[channelIndex(channel)])
                job_->stillMoving(channel);
        // The line names step_, the last step the sequence reported.
        if (sequence_ && sequenceWaits_)
            sequence_->step(step_, StepState::StillWaiting);
    }
}

void HistoryRecorder::setMoving(Channel channel, bool moving)
{
    // std::exchange gives the old value, so a repeated StatusEvent or StoppedEvent for an idle
    // channel wakes no one.
    if (std::exchange(moving_[channelIndex(channel)], moving) != moving)
        motion_.notify_all();
}

void HistoryRecorder::setSequenceWaits(bool waits)
{
    if (std::exchange(sequenceWaits_, waits) != waits)
        motion_.notify_all();
}

JobStart HistoryRecorder::startHere(const char* kind) const
{
    // Reads only program_, the account and the host, so callers build it before taking mutex_;
    // port is called only when set.
    JobStart start = jobStartHere();
    start.source = program_.source;
    start.version = program_.version;
    start.kind = kind;
    if (program_.port)
        start.port = program_.port();
    return start;
}

void HistoryRecorder::started(const JobStartedEvent& event)
{
    JobStart start = startHere(event.kind == JobKind::Run ? "run" : "home");
    const std::lock_guard lock(mutex_);
    // An open sequence means this job is one of its dose steps.
    if (sequence_) {
        // A dose step: its values come from the sequence's file.
        start.programPath = sequencePath_;
        start.programSha256 = sequenceSha256_;
        start.inSequence = SequencePlace{sequence_->job(), step_};
    } else {
        const ProgramFileCommands& file = session_.programFile();
        if (const auto& bytes = file.programFileBytes()) {
            start.programPath = file.currentProgramPath();
            start.programSha256 = sha256Hex(*bytes);
        }
        // Set when the job's values differ from the program stored with the loaded file.
        start.changedSinceLoad = programOf(event.values) != file.storedProgram();
    }
    start.values = event.values;
    start.plans = event.plans;
    // Cleared without a notify: a thread mid-wait finds nothing active at its next wake and writes
    // no line.
    moving_ = {};
    // While a step's job runs, the sequence does not wait, so no still-waiting lines are written.
    setSequenceWaits(false);
    job_.emplace(writer_, std::move(start));
}

// Each channel's totals are told in the flow unit of its last dose step, as
// the control socket tells them.
void HistoryRecorder::sequenceStarted(const SequenceStartedEvent& event)
{
    JobStart start = startHere("sequence");
    start.programPath = event.path;
    start.programSha256 = event.sha256;
    start.sequenceName = event.name;
    start.sequenceSteps = std::int64_t(event.steps);
    // Later dose steps overwrite earlier ones. If step 1 doses A in unit X and step 3 in unit Y,
    // A's total is told in Y. selected marks each channel that any step doses.
    if (const SequenceProgress* sequence = session_.sequence())
        for (const UnrolledStep& step : sequence->sequence.unrolled)
            if (const auto* dose = std::get_if<DoseStep>(&step.action))
                for (std::size_t i = 0; i < start.values.size(); ++i)
                    if (dose->channels[i]) {
                        start.values[i].flowUnit = dose->channels[i]->record.flowUnit;
                        start.values[i].selected = 1;
                    }
    const std::lock_guard lock(mutex_);
    sequencePath_ = event.path;
    sequenceSha256_ = event.sha256;
    step_.clear();
    // Any job still open is dropped, and the new sequence takes over.
    job_.reset();
    sequence_.emplace(writer_, std::move(start));
    // The sequence counts as waiting until its first dose step's job starts.
    setSequenceWaits(true);
}

// An operator step's text is written once, with its wait. A dose step's job
// is over once the step is done or paused: what follows belongs to the
// sequence.
void HistoryRecorder::sequenceStep(const SequenceStepEvent& event)
{
    const auto state = stepStateOf(event.state);
    // Events whose state stepStateOf cannot map, and steps with no open sequence, are ignored.
    if (!sequence_ || !state)
        return;
    step_ = event.step;
    sequence_->step(event.step, *state, *state == StepState::WaitingForOperator ? event.text : std::nullopt);
    if (*state == StepState::Done || *state == StepState::Paused)
        job_.reset();
}

void HistoryRecorder::sessionEvent(const SessionEvent& event)
{
    // These two take mutex_ themselves, so they are sent on before the lock below.
    if (const auto* started = std::get_if<JobStartedEvent>(&event))
        return this->started(*started);
    if (const auto* sequence = std::get_if<SequenceStartedEvent>(&event))
        return sequenceStarted(*sequence);
    const std::lock_guard lock(mutex_);
    std::visit(
        [this](const auto& e) {
            using Event = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<Event, StatusEvent>) {
                // A status line ends that channel's motion even when no job is open.
                setMoving(e.channel, false);
                if (job_)
                    job_->status(e.channel, e.text);
            } else if constexpr (std::is_same_v<Event, MovingEvent>) {
                // Motion counts only inside a job, so a movement with no job open starts no
                // progress lines.
                if (job_) {
                    job_->moving(e.channel);
                    setMoving(e.channel, true);
                }
            } else if constexpr (std::is_same_v<Event, StoppedEvent>) {
                setMoving(e.channel, false);
            } else if constexpr (std::is_same_v<Event, MessageEvent>) {
                if (job_)
                    job_->message(e.text);
                else if (sequence_)
                    sequence_->message(e.text);
            } else if constexpr (std::is_same_v<Event, JobEndedEvent>) {
                setMoving(Channel::A, false);
                setMoving(Channel::B, false);
                if (job_)
                    job_->end({jobOutcomeName(e.result.outcome), e.dispensed});
                // Once a step's job ends, an open sequence goes back to waiting, which restarts
                // the still-waiting lines.
                setSequenceWaits(sequence_.has_value());
            } else if constexpr (std::is_same_v<Event, SequenceStepEvent>) {
                sequenceStep(e);
            } else if constexpr (std::is_same_v<Event, SequenceEndedEvent>) {
                setSequenceWaits(false);
                if (sequence_)
                    sequence_->end({e.outcome, e.dispensed});
            } else if constexpr (std::is_same_v<Event, ReadyEvent>) {
                // Ready closes both histories and stops all progress lines.
                job_.reset();
                sequence_.reset();
                setSequenceWaits(false);
            }
        },
        event);
}

JobStart jobStartHere()
{
    JobStart start;
    // The user stays empty when the real uid has no password entry.
    if (const passwd* account = ::getpwuid(::getuid()))
        start.user = account->pw_name;
    char host[256] = {};
    // The buffer is zeroed and one byte shorter is passed, so a truncated name still ends in a
    // null.
    if (::gethostname(host, sizeof host - 1) == 0)
        start.host = host;
    return start;
}
