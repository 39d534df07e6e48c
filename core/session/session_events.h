#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "channel.h"
#include "dispensed_dose.h"
#include "job_events.h"
#include "pump_channel_settings.h"
#include "run_plan.h"

// What a session tells every view, in the order it happens, on the session's
// thread. A job's events come in the order the job made them.

// A job was handed to the link: what it runs, with the values and plans it
// started from (no plans for a homing).
struct JobStartedEvent {
    JobKind kind = JobKind::Run;
    std::array<PumpChannelSettings, 2> values;
    std::optional<std::array<RunPlan, 2>> plans;
};

struct StatusEvent {
    Channel channel = Channel::A;
    std::string text;
};

// A remaining-time field shows another text.
struct RemainingEvent {
    Channel channel = Channel::A;
    std::string text;
};

// The channel's countdown started: it moves from the start command's send.
struct MovingEvent {
    Channel channel = Channel::A;
};

// The channel's countdown stopped, with how long it moved where the job started it.
struct StoppedEvent {
    Channel channel = Channel::A;
    std::optional<std::int64_t> movedMs;
};

// A message of the job: while `waits`, the job goes on only once it is dismissed.
struct MessageEvent {
    std::string text;
    bool waits = false;
};

// The job's open message was dismissed (by the operator or a client).
struct MessageDismissedEvent {};

// The job's outcome is known (before any of its messages waits), with what
// each channel it moved dispensed.
struct JobEndedEvent {
    JobKind kind = JobKind::Run;
    JobResult result;
    std::array<std::optional<DispensedDose>, 2> dispensed;
};

// The session takes a new job again: the last job's messages were dismissed.
struct ReadyEvent {};

// A sequence was checked and starts: its file, the SHA-256 of the bytes read,
// and the steps a run of it takes.
struct SequenceStartedEvent {
    std::string path;
    std::string sha256;
    std::size_t steps = 0;
    std::string name;
};

// A step of the running sequence: its number (with the passes of the repeats
// around it) and what it does now: "running", "waiting", "waiting for the
// operator", "paused", "resumed", "done". An operator step carries its text.
struct SequenceStepEvent {
    std::string step;
    std::string state;
    std::optional<std::string> text;
};

// A second of a sequence's wait went by.
struct SequenceClockEvent {
    std::uint32_t waitLeft = 0;
};

// The sequence is over, with its outcome ("completed", "stopped", "far limit",
// "device not connected", "stop not confirmed") and what each channel
// dispensed over all its steps. Told before the outcome's box is dismissed.
struct SequenceEndedEvent {
    std::string outcome;
    std::array<std::optional<DispensedDose>, 2> dispensed;
};

// One of a channel's eight values shows another text.
struct FieldsEvent {
    Channel channel = Channel::A;
};

// A control was enabled or disabled: a check box by a job, a panel by its
// channel's selection.
struct EnabledEvent {};

using SessionEvent = std::variant<JobStartedEvent, StatusEvent, RemainingEvent, MovingEvent, StoppedEvent,
                                  MessageEvent, MessageDismissedEvent, JobEndedEvent, ReadyEvent, FieldsEvent,
                                  EnabledEvent, SequenceStartedEvent, SequenceStepEvent, SequenceClockEvent,
                                  SequenceEndedEvent>;

// Told of every event of the session it listens to, on the session's thread.
class SessionListener {
public:
    virtual ~SessionListener() = default;
    virtual void sessionEvent(const SessionEvent& event) = 0;
};
