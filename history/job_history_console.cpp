/*
 * Wraps a job console so that, while a job is open, its status changes, countdown starts and
 * messages also become history lines, and a background thread notes now and then that a channel
 * still moves. jobStarting opens a JobHistory under the mutex and jobEnded closes it with what
 * each channel dispensed; the other calls check job_ under that mutex, so outside a job they only
 * reach the inner console. moving_ marks a channel from its countdown's start until its next
 * status, timer stop or job end, and motion_ wakes the progress thread on each change.
 */
#include "job_history_console.h"

#include <limits>
#include <utility>

#include <pwd.h>
#include <unistd.h>

#include "dispensed_dose.h"

JobHistoryConsole::JobHistoryConsole(JobConsole& inner, HistoryWriter& writer, Describe describe,
                                     std::chrono::milliseconds progressPeriod)
    : inner_(inner), writer_(writer), describe_(std::move(describe)), progressPeriod_(progressPeriod),
      progress_([this](std::stop_token stop) { noteProgress(stop); })
{
}

void JobHistoryConsole::noteProgress(std::stop_token stop)
{
    std::unique_lock lock(mutex_);
    // Sleeps until a channel moves; the wait returns false only once a stop is requested, which
    // ends the thread.
    while (motion_.wait(lock, stop, [this] { return anyMoving(); })) {
        // Woken when the motion ends, so that no timeout is left to wake an
        // idle program later.
        if (motion_.wait_for(lock, stop, progressPeriod_, [this] { return !anyMoving(); }))
            continue;
        if (stop.stop_requested())
            return;
        // Only channels still marked moving after a whole period get a line; the lock is held, so
        // job_ cannot close meanwhile.
        for (Channel channel : {Channel::A, Channel::B})
            if (job_ && moving_[channelIndex(channel)])
                job_->stillMoving(channel);
    }
}

void JobHistoryConsole::jobStarting(JobKind kind, const std::array<RunPlan, 2>* plans)
{
    JobStart start = describe_();
    start.kind = kind == JobKind::Run ? "run" : "home";
    if (plans)
        start.plans = *plans;
    const std::lock_guard lock(mutex_);
    // A copy stays here because jobEnd needs the start's values and plans after the original moves
    // into the JobHistory.
    start_ = start;
    moving_ = {};
    job_.emplace(writer_, std::move(start));
}

void JobHistoryConsole::jobEnded(const JobResult& result)
{
    const std::lock_guard lock(mutex_);
    // Clears both flags, notifying only when one was set, so the progress thread leaves its timed
    // wait instead of writing after the end.
    if (std::exchange(moving_, {}) != std::array<bool, 2>{})
        motion_.notify_all();
    if (!job_)
        return;
    // The end line is queued, then the history is dropped, so later calls write nothing until the
    // next start.
    job_->end(jobEnd(start_, result));
    job_.reset();
}

void JobHistoryConsole::setStatus(Channel channel, const std::string& text)
{
    {
        const std::lock_guard lock(mutex_);
        // A status change ends that channel's motion.
        if (std::exchange(moving_[channelIndex(channel)], false))
            motion_.notify_all();
        if (job_)
            job_->status(channel, text);
    }
    // The inner console is called after the lock is released.
    inner_.setStatus(channel, text);
}

void JobHistoryConsole::setRemainingTime(Channel channel, const std::string& text)
{
    inner_.setRemainingTime(channel, text);
}

void JobHistoryConsole::enableCheckBox(Channel channel, bool enabled)
{
    inner_.enableCheckBox(channel, enabled);
}

// A run starts the countdowns just after the start command's send.
void JobHistoryConsole::startTimer(Channel channel)
{
    {
        const std::lock_guard lock(mutex_);
        if (job_) {
            job_->moving(channel);
            // A channel is marked moving only inside a job, so the progress thread never waits out
            // a period with no job to note.
            moving_[channelIndex(channel)] = true;
        }
    }
    motion_.notify_all();
    inner_.startTimer(channel);
}

void JobHistoryConsole::stopTimer(Channel channel)
{
    {
        const std::lock_guard lock(mutex_);
        if (std::exchange(moving_[channelIndex(channel)], false))
            motion_.notify_all();
    }
    inner_.stopTimer(channel);
}

void JobHistoryConsole::showMessage(const std::string& text)
{
    {
        const std::lock_guard lock(mutex_);
        if (job_)
            job_->message(text);
    }
    inner_.showMessage(text);
}

int JobHistoryConsole::selected(Channel channel) const
{
    return inner_.selected(channel);
}

void JobHistoryConsole::detach()
{
    inner_.detach();
}

JobEnd jobEnd(const JobStart& start, const JobResult& result)
{
    // A start without plans, as a homing has, ends with the outcome alone.
    JobEnd end{jobOutcomeName(result.outcome), {}};
    if (!start.plans)
        return end;
    for (std::size_t i = 0; i < result.moved.size(); ++i) {
        const auto& moved = result.moved[i];
        if (!moved)
            continue;
        const auto dose = dispensedDose(start.values[i], (*start.plans)[i], moved->milliseconds, moved->lowerBound);
        // When no dose can be derived, the moved time and lower bound are kept and the volume
        // becomes NaN.
        end.dispensed[i] =
            dose ? *dose
                 : DispensedDose{moved->milliseconds, std::numeric_limits<double>::quiet_NaN(), moved->lowerBound};
    }
    return end;
}

JobStart jobStartHere(std::string source, std::string version)
{
    JobStart start;
    start.source = std::move(source);
    start.version = std::move(version);
    // If the account lookup fails, the user stays empty.
    if (const passwd* account = ::getpwuid(::getuid()))
        start.user = account->pw_name;
    char host[256] = {};
    // The last byte of the zeroed buffer is never written, so the name stays terminated even if it
    // is cut short.
    if (::gethostname(host, sizeof host - 1) == 0)
        start.host = host;
    return start;
}
