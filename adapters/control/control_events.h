#pragma once

#include <array>
#include <functional>
#include <string>

#include "session_events.h"

class Session;

// The session's events as the control socket's event lines, for every
// subscribed client, in the order the session tells them: `status`,
// `remaining`, `fields` (a channel's values changed), `message`,
// `job_started`, `job_ended` (the outcome and what each channel dispensed,
// before the job's message waits), `ready` (a new job can start),
// `sequence_step` (a step's number and state) and `sequence_ended` (the
// outcome and each channel's total).
class ControlEvents : public SessionListener {
public:
    ControlEvents(Session& session, std::function<void(const std::string& line)> publish);
    ~ControlEvents() override;
    ControlEvents(const ControlEvents&) = delete;
    ControlEvents& operator=(const ControlEvents&) = delete;

    void sessionEvent(const SessionEvent& event) override;

private:
    Session& session_;
    std::function<void(const std::string&)> publish_;
    std::array<PumpChannelSettings, 2> values_;  // of the job under way
    // The unit of each channel's last dose in the sequence under way, taken as
    // it starts: the sequence may be over by the time its end is told.
    std::array<PumpChannelSettings, 2> sequenceValues_;
};
