/*
 * Holds the job side of the session. Calls from the job's thread wrap their effect in a closure
 * and queue it in jobChanges_ under mutex_. Only the first change queued into an empty queue posts
 * a task to the loop, and that task drains the whole queue on the session's thread through
 * takeJobChanges. Events told while the changes apply collect in heldEvents_ and reach listeners
 * only after the batch. message() can block the job's thread on a promise, depending on the
 * messageWaits_ policy and the last job outcome.
 */
#include "session.h"

#include <limits>

#include "dispensed_dose.h"
#include "session_loop.h"

namespace {

// What each channel a run moved dispensed, from the values and plans it started with.
std::array<std::optional<DispensedDose>, 2> dispensedBy(const JobStartedEvent& start, const JobResult& result)
{
    std::array<std::optional<DispensedDose>, 2> dispensed;
    // A job started without plans, such as a home job, leaves both channels with no dose.
    if (!start.plans)
        return dispensed;
    for (std::size_t i = 0; i < dispensed.size(); ++i) {
        const auto& moved = result.moved[i];
        if (!moved)
            continue;
        const auto dose = dispensedDose(start.values[i], (*start.plans)[i], moved->milliseconds, moved->lowerBound);
        // When dispensedDose gives nothing, the run's milliseconds and lower bound are still kept,
        // with NaN in the middle field.
        dispensed[i] = dose ? *dose
                            : DispensedDose{moved->milliseconds, std::numeric_limits<double>::quiet_NaN(),
                                            moved->lowerBound};
    }
    return dispensed;
}

} // namespace

// The job's side.

void Session::handOver(std::function<void()> change)
{
    {
        const std::lock_guard lock(mutex_);
        const bool first = jobChanges_.empty();
        jobChanges_.push_back(std::move(change));
        // A non-empty queue already has a task posted, and that task drains everything queued
        // behind it, so one post is enough.
        if (!first)
            return;
    }
    // The weak pointer makes a task that runs after the session is gone, or after the session has
    // cleared its flag, do nothing.
    loop_.post([this, alive = std::weak_ptr<bool>(alive_)] {
        if (const auto living = alive.lock(); living && *living)
            takeJobChanges();
    });
}

// The changes are applied first and their events told after, in the order
// they were made: a sequence's next step reaches the link as soon as the last
// one's end is applied, not after every view has drawn that end.
void Session::takeJobChanges()
{
    // Guards against re-entry, for example through tick() called from a change; the outer pass
    // picks up anything queued meanwhile.
    if (heldEvents_)
        return;  // the call under way applies them
    // Each pass applies every queued change, then tells the events it gathered. Telling can lead
    // to more changes, so passes repeat until one gathers no events.
    for (;;) {
        heldEvents_.emplace();
        while (std::function<void()> change = nextJobChange())
            change();
        const std::vector<SessionEvent> events = std::move(*heldEvents_);
        heldEvents_.reset();
        if (events.empty())
            return;
        for (const SessionEvent& event : events)
            tellListeners(event);
    }
}

std::function<void()> Session::nextJobChange()
{
    const std::lock_guard lock(mutex_);
    if (jobChanges_.empty())
        return {};
    std::function<void()> change = std::move(jobChanges_.front());
    jobChanges_.pop_front();
    return change;
}

void Session::tick(Channel channel)
{
    // Pending changes apply first, so a queued stop clears the countdown flag before this tick is
    // counted.
    takeJobChanges();
    // A tick delivered after the channel stopped is ignored.
    if (!countdowns_[channelIndex(channel)])
        return;
    ::tick(state_, timerId(channel), *this);
    publishChanges();
}

void Session::jobStarted(JobKind kind, const std::array<RunPlan, 2>* plans)
{
    // Inside a sequence, job_ stays Sequence; otherwise the kind picks Run or Home.
    if (job_ != Job::Sequence)
        job_ = kind == JobKind::Run ? Job::Run : Job::Home;
    // Snapshots the records and plans as they were at the start; jobEnded computes what was
    // dispensed from this snapshot.
    JobStartedEvent started{kind, state_.records, std::nullopt};
    if (plans)
        started.plans = *plans;
    jobStart_ = started;
    publishChanges();
    tell(started);
}

void Session::status(Channel channel, const std::string& text)
{
    handOver([this, channel, text] { setStatus(channel, text); });
}

void Session::remainingTime(Channel channel, const std::string& text)
{
    handOver([this, channel, text] {
        fields_.channel(channel).timeRemaining = text;
        publishChanges();
    });
}

void Session::checkBox(Channel channel, bool enabled)
{
    handOver([this, channel, enabled] {
        fields_.channel(channel).checkBoxEnabled = enabled;
        publishChanges();
    });
}

void Session::moving(Channel channel)
{
    handOver([this, channel] {
        countdowns_[channelIndex(channel)] = true;
        loop_.startCountdown(countdownOf(channel), [this, channel] { tick(channel); });
        publishChanges();
        tell(MovingEvent{channel});
    });
}

void Session::stopped(Channel channel, std::optional<std::int64_t> movedMs)
{
    handOver([this, channel, movedMs] {
        countdowns_[channelIndex(channel)] = false;
        loop_.stopCountdown(countdownOf(channel));
        publishChanges();
        tell(StoppedEvent{channel, movedMs});
    });
}

void Session::jobEnded(const JobResult& result)
{
    // Set at once on the job's thread, so a message() that follows on the same thread sees this
    // outcome when it applies the wait policy.
    lastOutcome_ = result.outcome;
    handOver([this, result] {
        // Run is the kind used when no start was recorded.
        JobEndedEvent ended{JobKind::Run, result, {}};
        if (jobStart_) {
            ended.kind = jobStart_->kind;
            ended.dispensed = dispensedBy(*jobStart_, result);
        }
        publishChanges();
        tell(ended);
    });
}

void Session::message(const std::string& text)
{
    std::shared_ptr<MessageWait> wait;
    {
        const std::lock_guard lock(mutex_);
        const MessageWaits policy = messageWaits_;
        // Both Completed and Ended count as a completed job under the UnlessCompleted policy.
        const bool completed = lastOutcome_ == JobOutcome::Completed || lastOutcome_ == JobOutcome::Ended;
        const bool byPolicy = policy == MessageWaits::Always || (policy == MessageWaits::UnlessCompleted && !completed);
        // Waits only when messages are held, messages wait, and the policy calls for it.
        if (messagesHeld_ && messagesWait_ && byPolicy) {
            wait = std::make_shared<MessageWait>();
            waiting_ = wait;
        }
    }
    handOver([this, text, waits = bool(wait)] {
        if (waits)
            openMessage_ = text;
        publishChanges();
        tell(MessageEvent{text, waits});
    });
    // The job's thread blocks only after handing the message over, so the session can show it
    // first.
    if (wait)
        wait->promise.get_future().wait();
}

void Session::jobFinished()
{
    handOver([this] {
        flags_.runActive = false;
        flags_.homeActive = false;
        jobStart_.reset();
        publishChanges();
        // In a sequence, job_ stays set and the runner decides what follows; ReadyEvent goes out
        // only for a job run on its own.
        if (sequence_) {
            withSequence([](SequenceRunner& runner) { runner.jobFinished(); });
            return;
        }
        job_ = Job::None;
        tell(ReadyEvent{});
    });
}

int Session::selected(Channel channel) const
{
    // Reads the mirror rather than state_, so any thread can call this.
    return selectedMirror_[channelIndex(channel)].load();
}
