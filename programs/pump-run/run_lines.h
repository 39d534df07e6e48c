#pragma once

#include <array>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

#include "session_events.h"

class Session;

// A session's job as lines of text, for a terminal or a log: each status
// change and each message is one line with the time of day (a status set again
// to the text it shows prints nothing), and once the job is over one line per
// selected channel says what it dispensed. A sequence's steps, its operator's
// texts and its end with each channel's total are lines too. On a terminal a
// live line below them shows each selected channel's remaining time.
class RunLines : public SessionListener {
public:
    RunLines(Session& session, std::FILE* out, bool liveLine);
    ~RunLines() override;
    RunLines(const RunLines&) = delete;
    RunLines& operator=(const RunLines&) = delete;

    void sessionEvent(const SessionEvent& event) override;

private:
    void printLine(const std::string& text);
    void drawLiveLine();
    void endLiveLine();
    void printDispensed();
    void printTotals(const SequenceEndedEvent& ended);

    Session& session_;
    std::FILE* out_;
    bool liveLine_;
    std::array<std::string, 2> statusShown_;
    std::optional<JobStartedEvent> start_;
    std::optional<JobEndedEvent> end_;
};

// "18:50:01", local time.
std::string timeOfDay(std::chrono::system_clock::time_point time);

// One line for each channel the job ran: "A: dispensed 333.414 ul (2.000 s moving)",
// with "at least" before the volume when the pump may have gone on.
std::string dispensedSummary(const JobStartedEvent& start, const JobEndedEvent& end);
