#include "history_recorder.h"

#include <type_traits>
#include <utility>

#include <pwd.h>
#include <unistd.h>

#include "job_outcome.h"
#include "program_file.h"
#include "session.h"
#include "sha256_hex.h"

HistoryRecorder::HistoryRecorder(Session& session, HistoryWriter& writer, Program program,
                                 std::chrono::milliseconds progressPeriod)
    : session_(session), writer_(writer), program_(std::move(program)), progressPeriod_(progressPeriod),
      progress_([this](std::stop_token stop) { noteProgress(stop); })
{
    session_.subscribe(*this);
}

HistoryRecorder::~HistoryRecorder()
{
    session_.unsubscribe(*this);
}

void HistoryRecorder::noteProgress(std::stop_token stop)
{
    std::unique_lock lock(mutex_);
    while (motion_.wait(lock, stop, [this] { return anyMoving(); })) {
        // Woken when the motion ends, so that no timeout is left to wake an
        // idle program later.
        if (motion_.wait_for(lock, stop, progressPeriod_, [this] { return !anyMoving(); }))
            continue;
        if (stop.stop_requested())
            return;
        for (Channel channel : {Channel::A, Channel::B})
            if (job_ && moving_[channelIndex(channel)])
                job_->stillMoving(channel);
    }
}

void HistoryRecorder::setMoving(Channel channel, bool moving)
{
    if (std::exchange(moving_[channelIndex(channel)], moving) != moving)
        motion_.notify_all();
}

void HistoryRecorder::started(const JobStartedEvent& event)
{
    JobStart start = jobStartHere();
    start.source = program_.source;
    start.version = program_.version;
    start.kind = event.kind == JobKind::Run ? "run" : "home";
    if (program_.port)
        start.port = program_.port();
    const ProgramFileCommands& file = session_.programFile();
    if (const auto& bytes = file.programFileBytes()) {
        start.programPath = file.currentProgramPath();
        start.programSha256 = sha256Hex(*bytes);
    }
    start.changedSinceLoad = programOf(event.values) != file.storedProgram();
    start.values = event.values;
    start.plans = event.plans;
    const std::lock_guard lock(mutex_);
    moving_ = {};
    job_.emplace(writer_, std::move(start));
}

void HistoryRecorder::sessionEvent(const SessionEvent& event)
{
    if (const auto* started = std::get_if<JobStartedEvent>(&event))
        return this->started(*started);
    const std::lock_guard lock(mutex_);
    std::visit(
        [this](const auto& e) {
            using Event = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<Event, StatusEvent>) {
                setMoving(e.channel, false);
                if (job_)
                    job_->status(e.channel, e.text);
            } else if constexpr (std::is_same_v<Event, MovingEvent>) {
                if (job_) {
                    job_->moving(e.channel);
                    setMoving(e.channel, true);
                }
            } else if constexpr (std::is_same_v<Event, StoppedEvent>) {
                setMoving(e.channel, false);
            } else if constexpr (std::is_same_v<Event, MessageEvent>) {
                if (job_)
                    job_->message(e.text);
            } else if constexpr (std::is_same_v<Event, JobEndedEvent>) {
                setMoving(Channel::A, false);
                setMoving(Channel::B, false);
                if (job_)
                    job_->end({jobOutcomeName(e.result.outcome), e.dispensed});
            } else if constexpr (std::is_same_v<Event, ReadyEvent>) {
                job_.reset();
            }
        },
        event);
}

JobStart jobStartHere()
{
    JobStart start;
    if (const passwd* account = ::getpwuid(::getuid()))
        start.user = account->pw_name;
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) == 0)
        start.host = host;
    return start;
}
