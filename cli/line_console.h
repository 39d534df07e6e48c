#pragma once

#include <array>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>

#include "job_console.h"
#include "pump_channel_settings.h"
#include "run_plan.h"
#include "run_timeline.h"

// The run job's console as lines of text: each status change and each message
// is one line with the time of day (a status set again to the same text is no
// change and prints nothing; the timeline still has it). On a terminal a live line below them shows
// each running channel's remaining time. Messages need no answer, so
// showMessage returns at once. The job calls it from its thread, the live line
// is redrawn from the main thread.
class LineConsole : public JobConsole {
public:
    LineConsole(const std::array<PumpChannelSettings, 2>& records, const std::array<RunPlan, 2>& plans,
                std::FILE* out, bool liveLine);

    void setStatus(Channel channel, const std::string& text) override;
    void setRemainingTime(Channel, const std::string&) override {}
    void enableCheckBox(Channel, bool) override {}
    void startTimer(Channel channel) override;
    void stopTimer(Channel channel) override;
    void showMessage(const std::string& text) override;
    int selected(Channel channel) const override;

    // Redraws the live line (on a terminal; nothing otherwise).
    void refreshLiveLine();
    // Clears the live line for good, so that what follows starts on a clean line.
    void endLiveLine();

    // What the job did so far; read once the job has ended.
    RunTimeline timeline() const;

private:
    void printLine(const RunMoment& at, const std::string& text);
    void drawLiveLine();

    const std::array<PumpChannelSettings, 2> records_;
    const std::array<RunPlan, 2> plans_;
    std::FILE* out_;
    bool liveLine_;
    mutable std::mutex mutex_;
    RunTimeline timeline_;
    std::array<std::chrono::steady_clock::time_point, 2> countdownStopped_{};
    std::array<std::string, 2> statusShown_;
};

// The live line's text: each selected channel's remaining time, "A 00 : 01 : 05".
// A countdown shows its duration less the whole seconds it has run, down to 0.
std::string liveLineText(const std::array<PumpChannelSettings, 2>& records, const std::array<RunPlan, 2>& plans,
                         const RunTimeline& timeline, const std::array<std::chrono::steady_clock::time_point, 2>& stopped,
                         std::chrono::steady_clock::time_point now);

// "18:50:01", local time.
std::string timeOfDay(std::chrono::system_clock::time_point time);
