/*
 * Runs program sequences on the session. runSequence reads and parses a sequence file, creates a
 * SequenceRunner and starts it. Every later step on the runner goes through withSequence, which
 * ends the sequence once the runner reports it is over. The runner drives the session back through
 * startSequenceJob, stopSequenceJob, showSequenceMessage and the wait countdown, and messageWaits_
 * is set for each phase.
 */
#include "session.h"

#include "program_file_store.h"
#include "sequence_file.h"
#include "session_loop.h"
#include "sha256_hex.h"

void Session::withSequence(const std::function<void(SequenceRunner&)>& step)
{
    // sequence_ must be set; each caller checks it or has just created it.
    step(*sequence_);
    if (!sequence_->over())
        return;
    // Once the sequence is over, messages go back to always waiting.
    messageWaits_ = MessageWaits::Always;
    job_ = Job::None;
    // Kept until the next one ends: the call that ended it has not returned yet.
    endedSequence_ = std::move(sequence_);
    publishChanges();
    tell(ReadyEvent{});
}

std::optional<CommandResult> Session::refusedDuringSequence(const char* refusal, RefusalBox box)
{
    if (job_ == Job::Sequence)
        return CommandResult::refused(refusal, box);
    return std::nullopt;
}

CommandResult Session::runSequence(const std::string& path)
{
    // Pending job changes apply first, so flags_ and job_ are current when checked.
    takeJobChanges();
    if (flags_.jobActive() || job_ != Job::None)
        return CommandResult::refused("One Program Already Running");
    if (auto held = heldRefusal())
        return *held;
    const ProgramFileStore::ReadResult file = store_.readFile(path);
    // A failed read becomes a sequence read with the store's error as its fault.
    const SequenceRead read = file.bytes ? readSequenceFile(*file.bytes) : SequenceRead{std::nullopt, file.error};
    if (!read.sequence) {
        CommandResult refused = CommandResult::refused(sequenceRefusal(path, read.fault));
        refused.clientRefusal = read.fault;
        return refused;
    }
    job_ = Job::Sequence;
    messageWaits_ = MessageWaits::UnlessCompleted;
    // The runner gets a SHA-256 hex digest of the exact bytes that were parsed.
    sequence_ = std::make_unique<SequenceRunner>(*this, path, sha256Hex(*file.bytes), *read.sequence);
    withSequence([](SequenceRunner& runner) { runner.start(); });
    return CommandResult::done();
}

CommandResult Session::pause()
{
    takeJobChanges();
    if (!sequence_)
        return CommandResult::refused("No sequence runs.");
    CommandResult result;
    withSequence([&](SequenceRunner& runner) { result = runner.pause(); });
    return result;
}

CommandResult Session::resume()
{
    takeJobChanges();
    if (!sequence_)
        return CommandResult::refused("No sequence runs.");
    CommandResult result;
    withSequence([&](SequenceRunner& runner) { result = runner.resume(); });
    return result;
}

CommandResult Session::startSequenceJob(const std::array<PumpChannelSettings, 2>& records)
{
    files_.show(programOf(records));
    const RunVerdict verdict = planRun(state_, flags_, *this);
    publishChanges();
    if (!verdict.goAhead())
        return CommandResult::refused(*verdict.refusal);
    messageWaits_ = MessageWaits::UnlessCompleted;
    runner_.startRunJob(state_.plans);
    return CommandResult::done();
}

void Session::stopSequenceJob(bool withBoxes)
{
    // Without boxes, messages during the stop never wait.
    messageWaits_ = withBoxes ? MessageWaits::UnlessCompleted : MessageWaits::Never;
    runner_.stop();
}

bool Session::showSequenceMessage(const std::string& text)
{
    // Unlike message(), this checks neither messagesHeld_ nor the policy; it waits whenever
    // messagesWait_ is set.
    const bool waits = messagesWait_;
    if (waits)
        openMessage_ = text;
    publishChanges();
    tell(MessageEvent{text, waits});
    return waits;
}

void Session::tellSequence(const SessionEvent& event)
{
    publishChanges();
    tell(event);
}

void Session::startSequenceWait()
{
    loop_.startCountdown(Countdown::SequenceWait, [this] {
        // A tick can arrive after the sequence has ended, so sequence_ is checked first.
        if (sequence_)
            withSequence([](SequenceRunner& runner) { runner.waitTick(); });
    });
}

void Session::stopSequenceWait()
{
    loop_.stopCountdown(Countdown::SequenceWait);
}
