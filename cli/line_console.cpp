/*
 * Prints the run job's events as time-stamped lines and, with the live line on, keeps a countdown
 * line under them that each print clears and redraws. The calls that print or touch the timeline
 * hold the mutex, so the job's thread and the main thread don't interleave output.
 */
#include "line_console.h"

#include <ctime>

#include "countdown_clock.h"
#include "list_choice.h"

namespace {
// Carriage return, then the terminal escape that erases to the end of the line, so the next text
// replaces the live line.
constexpr const char* CLEAR_LINE = "\r\033[K";
}

std::string timeOfDay(std::chrono::system_clock::time_point time)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm parts{};
    localtime_r(&seconds, &parts);
    char text[16];
    std::strftime(text, sizeof text, "%H:%M:%S", &parts);
    return text;
}

std::string liveLineText(const std::array<PumpChannelSettings, 2>& records, const std::array<RunPlan, 2>& plans,
                         const RunTimeline& timeline, const std::array<std::chrono::steady_clock::time_point, 2>& stopped,
                         std::chrono::steady_clock::time_point now)
{
    using namespace std::chrono;
    std::string text;
    for (Channel channel : {Channel::A, Channel::B}) {
        const std::size_t i = channelIndex(channel);
        if (!isSelected(records[i]))
            continue;
        std::uint32_t remaining = plans[i].durationSeconds;
        if (const auto start = timeline.startOf(channel)) {
            const auto until = timeline.counting(channel) ? now : stopped[i];
            // Whole seconds run, truncated and never negative: a 65 s plan 3.7 s into its
            // countdown shows 62 s left; after a stop, the stop moment freezes it.
            const auto ran = static_cast<std::uint64_t>(std::max<std::int64_t>(0, duration_cast<seconds>(until - start->steady).count()));
            remaining = ran >= remaining ? 0 : remaining - static_cast<std::uint32_t>(ran);
        }
        CountdownClock clock;
        PumpChannelSettings shown;
        // The clock and record are scratch, used only to turn the seconds into clock text.
        setClock(clock, shown, remaining);
        text += (text.empty() ? "" : "   ") + std::string(channel == Channel::A ? "A " : "B ") + shown.timeRemaining;
    }
    return text;
}

LineConsole::LineConsole(const std::array<PumpChannelSettings, 2>& records, const std::array<RunPlan, 2>& plans,
                         std::FILE* out, bool liveLine)
    : records_(records), plans_(plans), out_(out), liveLine_(liveLine)
{
}

void LineConsole::setStatus(Channel channel, const std::string& text)
{
    const RunMoment at = RunMoment::now();
    std::lock_guard lock(mutex_);
    timeline_.statusChanged(channel, text, at);
    // A status line set again to the text it shows does not change.
    std::string& shown = statusShown_[channelIndex(channel)];
    // The timeline gets every status, repeats too; only a changed text prints a line.
    if (text != shown)
        printLine(at, std::string(channel == Channel::A ? "A: " : "B: ") + text);
    shown = text;
}

void LineConsole::startTimer(Channel channel)
{
    const RunMoment at = RunMoment::now();
    std::lock_guard lock(mutex_);
    timeline_.timerStarted(channel, at);
    drawLiveLine();
}

void LineConsole::stopTimer(Channel channel)
{
    const RunMoment at = RunMoment::now();
    std::lock_guard lock(mutex_);
    // Checked before the timeline hears of the stop, so only the stop that ends a running
    // countdown records its moment.
    if (timeline_.counting(channel))
        countdownStopped_[channelIndex(channel)] = at.steady;
    timeline_.timerStopped(channel, at);
    drawLiveLine();
}

void LineConsole::showMessage(const std::string& text)
{
    const RunMoment at = RunMoment::now();
    std::lock_guard lock(mutex_);
    timeline_.messageShown(text, at);
    printLine(at, text);
}

int LineConsole::selected(Channel channel) const
{
    return records_[channelIndex(channel)].selected;
}

void LineConsole::refreshLiveLine()
{
    std::lock_guard lock(mutex_);
    drawLiveLine();
}

void LineConsole::endLiveLine()
{
    std::lock_guard lock(mutex_);
    if (liveLine_)
        std::fputs(CLEAR_LINE, out_);
    // With the flag off, later prints add no live line, though they still flush.
    liveLine_ = false;
    std::fflush(out_);
}

RunTimeline LineConsole::timeline() const
{
    std::lock_guard lock(mutex_);
    return timeline_;
}

void LineConsole::printLine(const RunMoment& at, const std::string& text)
{
    // Clears the live line so the event line takes its place, then redraws the live line under it;
    // callers already hold the mutex.
    if (liveLine_)
        std::fputs(CLEAR_LINE, out_);
    std::fprintf(out_, "%s  %s\n", timeOfDay(at.wall).c_str(), text.c_str());
    drawLiveLine();
}

void LineConsole::drawLiveLine()
{
    if (liveLine_) {
        const std::string text = liveLineText(records_, plans_, timeline_, countdownStopped_, std::chrono::steady_clock::now());
        std::fprintf(out_, "%s%s", CLEAR_LINE, text.c_str());
    }
    std::fflush(out_);
}
