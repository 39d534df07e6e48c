#pragma once

#include <array>
#include <atomic>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "command_result.h"
#include "dosing_state.h"
#include "job_events.h"
#include "job_flags.h"
#include "job_runner.h"
#include "program_file_commands.h"
#include "program_file_console.h"
#include "sequence_runner.h"
#include "session_events.h"
#include "shown_fields.h"

class JobQueue;
class ProgramFilePrompts;
class ProgramFileStore;
class SessionLoop;

// One pump console session, with or without a window: both channels' records
// and what their controls show, the program file, the job runner and the job
// flags. Every client (the window, the control socket, pump-run, a sequence)
// drives it through the same commands and hears the same stream of events.
// A command runs on the session's thread and returns its result; the window
// shows a refusal in a box, a socket client gets it in its reply.
class Session : private ProgramFileConsole, private JobEvents {
public:
    enum class Job { None, Run, Home, Sequence };

    Session(SessionLoop& loop, JobQueue& link, ProgramFileStore& store);
    // Ends the session's jobs (see shutdown).
    ~Session() override;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Events from now on, to each listener in the order they were added.
    void subscribe(SessionListener& listener);
    void unsubscribe(SessionListener& listener);

    // The commands.
    // A channel's value as a hand gives it: an edit's text as the keys would
    // type it (a comma is the decimal point; any character the keys cannot
    // type refuses it whole), a list's item by the list's rule (an empty text
    // names none), the selection as "1" or "0"; then the change reactions.
    CommandResult set(Channel channel, const ChannelField& field, const std::string& text);
    // LOAD of a named file; while the fields differ from the program last saved
    // or loaded, only when told to discard them.
    CommandResult load(const std::string& path, bool discardChanges);
    // SAVE AS to the path; without one, SAVE to the current program file.
    CommandResult save(const std::optional<std::string>& path);
    CommandResult run();
    // RUN's checks and plans without starting the job (a dry run): the plans
    // and durations are shown as RUN shows them.
    CommandResult plan();
    CommandResult home();
    // STOP: the job stops; a running sequence ends, as stopped.
    CommandResult stop();
    // OK on the job's open message.
    CommandResult dismiss();
    // Reads and checks the sequence file whole, then runs it as one job; the
    // first fault refuses it, with nothing sent ("Could not run the sequence",
    // the path, the fault).
    CommandResult runSequence(const std::string& path);
    // The running sequence: pause holds it (a dose stops as STOP does, with no
    // box; a wait holds its clock); resume goes on (the rest of a dose, the
    // rest of a wait, the step after the operator's).
    CommandResult pause();
    CommandResult resume();

    // The buttons' own LOAD, SAVE and SAVE AS, and the question before the
    // console closes, which ask the operator through the prompts.
    void loadAsking(ProgramFilePrompts& prompts);
    void saveAsking(ProgramFilePrompts& prompts);
    void saveAsAsking(ProgramFilePrompts& prompts);
    bool mayClose(ProgramFilePrompts& prompts);

    // Whether a job's messages wait to be dismissed (true for an operator at a
    // screen); where they do not, they are told and the job goes on.
    void setMessagesWait(bool wait) { messagesWait_ = wait; }
    // While the operator answers a box or a dialog on the screen (true, then
    // false), the commands that change anything are refused: what the
    // operator was asked about stays as it was.
    void holdForOperator(bool held);

    // The state.
    const ShownChannel& shown(Channel channel) const { return fields_.channel(channel); }
    Job job() const { return job_; }
    // The job flags the session and its jobs share.
    const JobFlags& flags() const { return flags_; }
    // The job's message that waits to be dismissed.
    const std::optional<std::string>& openMessage() const { return openMessage_; }
    // The running sequence; nullptr when none runs.
    const SequenceProgress* sequence() const { return sequence_ ? &sequence_->progress() : nullptr; }
    const ProgramFileCommands& programFile() const { return files_; }
    const DosingState& state() const { return state_; }
    // Whether the fields differ from the program last saved or loaded.
    bool fieldsChanged();

    // What the session's jobs tell it, from the job thread; for a job that a
    // test plays itself.
    JobEvents& jobEvents() { return *this; }

    // The program is going: no message waits any longer, an active job is
    // stopped as STOP does and ended (its end is told), and no job starts
    // after. Blocks until the link is idle.
    void shutdown();

private:
    // RecordExchange and ProgramFileConsole.
    void readControls() override;
    void writeControls() override;
    void refillTargetUnits(Channel channel, const std::vector<std::string>& items) override;
    void applyChannelSelection(Channel channel) override;
    void setStatus(Channel channel, const std::string& text) override;
    void showNotice(const std::string& text) override;
    Answer askYesNoCancel(const std::string& caption, const std::string& text) override;
    void showError(const std::string& text) override;
    std::optional<std::string> chooseSaveFile() override;
    std::optional<std::string> chooseOpenFile() override;

    // JobEvents: the job thread's calls, handed to the session's thread in order.
    void jobStarted(JobKind kind, const std::array<RunPlan, 2>* plans) override;
    void status(Channel channel, const std::string& text) override;
    void remainingTime(Channel channel, const std::string& text) override;
    void checkBox(Channel channel, bool enabled) override;
    void moving(Channel channel) override;
    void stopped(Channel channel, std::optional<std::int64_t> movedMs) override;
    void jobEnded(const JobResult& result) override;
    void message(const std::string& text) override;
    void jobFinished() override;
    int selected(Channel channel) const override;

    // A job's wait for its message to be dismissed.
    struct MessageWait {
        std::promise<void> promise;
        bool released = false;  // under the session's mutex

        void release()
        {
            if (!std::exchange(released, true))
                promise.set_value();
        }
    };
    friend class SequenceRunner;
    // Whether a job's messages wait: always (at a screen), never (a pause),
    // or unless the job completed (a sequence's steps).
    enum class MessageWaits { Always, Never, UnlessCompleted };

    // What a sequence needs of the session.
    CommandResult startSequenceJob(const std::array<PumpChannelSettings, 2>& records);
    void stopSequenceJob(bool withBoxes);
    // Shows the sequence's own message; true when it waits to be dismissed.
    bool showSequenceMessage(const std::string& text);
    void tellSequence(const SessionEvent& event);
    void startSequenceWait();
    void stopSequenceWait();
    // Runs a step of the sequence on the session's thread, then ends the
    // sequence if that was its last.
    void withSequence(const std::function<void(SequenceRunner&)>& step);
    std::optional<CommandResult> refusedDuringSequence(const char* refusal, RefusalBox box);

    // Runs on the session's thread after everything handed over before it.
    void handOver(std::function<void()> change);
    // Applies every change the job thread handed over so far, then tells the
    // events they made.
    void takeJobChanges();
    std::function<void()> nextJobChange();
    void tick(Channel channel);
    void tell(const SessionEvent& event);
    void tellListeners(const SessionEvent& event);
    CommandResult setValue(Channel channel, const ChannelField& field, const std::string& text);
    std::optional<CommandResult> heldRefusal() const;
    void showFileRefusal(const CommandResult& refusal);
    // Tells the changes of the values, remaining times and enabled controls
    // since they were last told.
    void publishChanges();
    CommandResult fileCommand(const std::function<void()>& command);
    void withPrompts(ProgramFilePrompts& prompts, const std::function<void()>& command);
    void mirrorSelection();

    SessionLoop& loop_;
    DosingState state_;
    JobFlags flags_;
    ShownFields fields_;
    std::array<ShownChannel, 2> published_;
    ProgramFileCommands files_;
    JobRunner runner_;
    std::vector<SessionListener*> listeners_;
    // The events of job changes being applied, told once they all are.
    std::optional<std::vector<SessionEvent>> heldEvents_;
    Job job_ = Job::None;
    std::optional<JobStartedEvent> jobStart_;
    std::optional<std::string> openMessage_;
    std::atomic<bool> messagesWait_{true};
    std::array<std::atomic<int>, 2> selectedMirror_{};
    ProgramFilePrompts* prompts_ = nullptr;
    int holds_ = 0;
    std::optional<CommandResult> fileRefusal_;
    std::array<bool, 2> countdowns_{};
    ProgramFileStore& store_;
    std::unique_ptr<SequenceRunner> sequence_;
    std::unique_ptr<SequenceRunner> endedSequence_;
    std::atomic<MessageWaits> messageWaits_{MessageWaits::Always};
    std::atomic<JobOutcome> lastOutcome_{JobOutcome::Completed};
    // Tasks posted to the loop find out whether the session still lives.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    std::mutex mutex_;  // guards what follows
    std::deque<std::function<void()>> jobChanges_;
    std::shared_ptr<MessageWait> waiting_;
    bool messagesHeld_ = true;  // false once shut down: no message waits any longer
};
