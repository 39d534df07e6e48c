#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "command_result.h"
#include "dispensed_dose.h"
#include "job_outcome.h"
#include "sequence.h"
#include "session_events.h"

class Session;

// Where a running sequence stands, for every view: the steps a run takes with
// the state of each, the current one, and what each channel dispensed so far.
struct SequenceProgress {
    enum class State { Running, Waiting, WaitingForOperator, Paused };

    std::string path;
    Sequence sequence;
    std::size_t current = 0;  // into sequence.unrolled
    State state = State::Running;
    // Per unrolled step: "pending", "running", "waiting", "waiting for the
    // operator", "paused", "done", or how it ended ("stopped", "far limit", ...).
    std::vector<std::string> stepStates;
    std::uint32_t waitLeft = 0;  // seconds of the current wait still to go
    std::array<std::optional<DispensedDose>, 2> dispensed;
    // How it ended, once it has: its box may still wait to be dismissed.
    std::optional<std::string> outcome;

    const UnrolledStep& step() const { return sequence.unrolled[current]; }
    // The state as the control socket names it.
    std::string stateText() const;
    // The current operator step's text, if the sequence waits for the operator.
    std::optional<std::string> operatorText() const;
};

// Runs a checked sequence on the session, step after step, as one job: a dose
// step shows its values in the fields as LOAD does and runs as RUN does, with
// no box when it completes; a wait counts down with the pump idle; an operator
// step waits for a resume and never goes on by itself. Pause during a dose
// stops the pump as STOP does, without a box; resume runs the rest of the step
// as a new job with the same number. STOP ends the whole sequence with STOP's
// boxes. Lives on the session's thread; the session tells it its events.
class SequenceRunner {
public:
    SequenceRunner(Session& session, std::string path, std::string sha256, Sequence sequence);

    // Tells the sequence's start and begins its first step.
    void start();
    CommandResult pause();
    CommandResult resume();
    void stop();

    // The session's events, after every listener has had them.
    void sessionEvent(const SessionEvent& event);
    // The step's job is over: its messages were dismissed and its flags clear.
    void jobFinished();
    // The sequence's own box was dismissed.
    void messageDismissed();
    // A second of the current wait went by.
    void waitTick();

    const SequenceProgress& progress() const { return progress_; }
    // Over: the session can take a new job again.
    bool over() const { return over_; }

private:
    enum class Phase { Step, Pausing, Ending, Closing };

    void beginStep();
    void runDose(const std::array<PumpChannelSettings, 2>& records);
    void beginWait(std::uint32_t seconds);
    void stepDone();
    void doseEnded(const JobEndedEvent& ended);
    // The rest of the paused dose step, per channel: the records of its next
    // part, or nothing where the channel has nothing left.
    std::array<std::optional<PumpChannelSettings>, 2> restOfDose() const;
    void end(const std::string& outcome, bool withBox);
    void setState(SequenceProgress::State state, const std::string& stepState);
    void tellStep(const std::string& state);

    Session& session_;
    std::string sha256_;
    SequenceProgress progress_;
    Phase phase_ = Phase::Step;
    bool jobRuns_ = false;
    bool stopping_ = false;
    // Whether the current step has begun: a pause that comes as a dose ends
    // holds the sequence before the next step.
    bool stepBegun_ = false;
    std::optional<JobOutcome> stepOutcome_;
    // What each channel of the current dose step dispensed over its parts.
    std::array<DispensedDose, 2> partsDispensed_{};
    bool over_ = false;
};
