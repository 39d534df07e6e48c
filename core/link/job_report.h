#pragma once

#include <array>
#include <string>

#include "channel.h"
#include "job_events.h"

inline constexpr const char* NOT_CONNECTED_TEXT = "Device not connected";
inline constexpr const char* STOP_NOT_CONFIRMED_TEXT = "Stop not confirmed";
inline constexpr const char* STOP_NOT_CONFIRMED_MESSAGE =
    "The pump did not confirm the stop. Check the pump before going on.";
inline constexpr const char* TERMINATED_TEXT = "Program Terminated";
inline constexpr const char* COMPLETED_TEXT = "Program Completed";

// A job's view of a channel's selection: exactly 1 counts.
inline bool isSelected(const JobEvents& events, Channel channel)
{
    return events.selected(channel) == 1;
}

// Both status lines, B first.
void statusOnBothLines(JobEvents& events, const std::string& status);

// The end of a job with one message: both status lines, the outcome, then the
// message that may wait for the operator.
void endOnBothLines(JobEvents& events, const JobResult& result, const std::string& status, const std::string& message);

// The channel check boxes as one job leaves them: whatever the job disables it
// enables again before it ends, whichever way it ends.
class JobCheckBoxes {
public:
    explicit JobCheckBoxes(JobEvents& events) : events_(events) {}

    void disable(Channel channel);
    void enable(Channel channel);
    // Enables the boxes this job disabled and has not enabled again, A first.
    void enableRemaining();

private:
    JobEvents& events_;
    std::array<bool, 2> disabled_{};
};
