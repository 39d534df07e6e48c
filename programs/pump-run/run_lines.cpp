/*
 * Turns session events into timed text lines on a FILE stream, with an optional live line of
 * remaining times redrawn beneath them. RunLines subscribes on construction and unsubscribes on
 * destruction. A job's start and end events are held until the next step, sequence end, job start
 * or ready event. They are then printed as one summary line per selected channel, so messages
 * arriving in between come first. printLine clears the live line before each printed line and
 * redraws it after.
 */
#include "run_lines.h"

#include <ctime>
#include <utility>
#include <type_traits>

#include "channel_fields.h"
#include "list_choice.h"
#include "session.h"

namespace {
// A carriage return then the ANSI erase-to-end-of-line sequence, which blanks the live line so the
// next text overwrites it.
constexpr const char* CLEAR_LINE = "\r\033[K";
}

std::string timeOfDay(std::chrono::system_clock::time_point time)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm parts{};
    // localtime_r fills the caller's struct rather than a shared one.
    localtime_r(&seconds, &parts);
    char text[16];
    // "%H:%M:%S" needs 8 characters and the NUL, well inside 16.
    std::strftime(text, sizeof text, "%H:%M:%S", &parts);
    return text;
}

std::string dispensedSummary(const JobStartedEvent& start, const JobEndedEvent& end)
{
    std::string text;
    for (Channel channel : {Channel::A, Channel::B}) {
        if (!isSelected(start.values[channelIndex(channel)]))
            continue;
        // A selected channel with no dispensed value prints from a default-constructed
        // DispensedDose.
        const DispensedDose dose = end.dispensed[channelIndex(channel)].value_or(DispensedDose{});
        char line[160];
        std::snprintf(line, sizeof line, "%s: dispensed %s%.6g ul (%.3f s moving)\n",
                      std::string(channelLetter(channel)).c_str(), dose.lowerBound ? "at least " : "",
                      dose.microlitres, double(dose.milliseconds) / 1000);
        text += line;
    }
    return text;
}

RunLines::RunLines(Session& session, std::FILE* out, bool liveLine)
    : session_(session), out_(out), liveLine_(liveLine)
{
    // Seeded from what the session already shows, so a first StatusEvent that repeats that text
    // prints nothing.
    for (Channel channel : {Channel::A, Channel::B})
        statusShown_[channelIndex(channel)] = session_.shown(channel).status;
    session_.subscribe(*this);
}

RunLines::~RunLines()
{
    session_.unsubscribe(*this);
    // Unsubscribing first means no event can redraw the live line after it is cleared.
    endLiveLine();
}

void RunLines::sessionEvent(const SessionEvent& event)
{
    std::visit(
        [this](const auto& e) {
            using Event = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<Event, StatusEvent>) {
                std::string& shown = statusShown_[channelIndex(e.channel)];
                if (e.text != shown)
                    printLine(std::string(channelLetter(e.channel)) + ": " + e.text);
                shown = e.text;
            } else if constexpr (std::is_same_v<Event, MessageEvent>) {
                printLine(e.text);
            } else if constexpr (std::is_same_v<Event, RemainingEvent> || std::is_same_v<Event, MovingEvent>) {
                drawLiveLine();
            } else if constexpr (std::is_same_v<Event, JobStartedEvent>) {
                // A previous job's summary that is still held is printed before the new job
                // replaces start_.
                printDispensed();
                start_ = e;
                drawLiveLine();
            } else if constexpr (std::is_same_v<Event, JobEndedEvent>) {
                // Held, not printed: the summary waits for the next event that calls
                // printDispensed.
                end_ = e;
            } else if constexpr (std::is_same_v<Event, SequenceStepEvent>) {
                printDispensed();
                std::string line = "Step " + e.step + ": " + e.state;
                if (e.text)
                    line += ": " + *e.text + " (Enter goes on)";
                printLine(line);
            } else if constexpr (std::is_same_v<Event, SequenceEndedEvent>) {
                printDispensed();
                printLine("Sequence ended: " + e.outcome);
                printTotals(e);
            } else if constexpr (std::is_same_v<Event, ReadyEvent>) {
                printDispensed();
            }
        },
        event);
}

void RunLines::printLine(const std::string& text)
{
    if (liveLine_)
        std::fputs(CLEAR_LINE, out_);
    std::fprintf(out_, "%s  %s\n", timeOfDay(std::chrono::system_clock::now()).c_str(), text.c_str());
    drawLiveLine();
}

void RunLines::drawLiveLine()
{
    if (liveLine_ && start_) {
        std::string text;
        for (Channel channel : {Channel::A, Channel::B})
            if (isSelected(start_->values[channelIndex(channel)]))
                text += (text.empty() ? "" : "   ") + std::string(channelLetter(channel)) + " "
                    + session_.shown(channel).timeRemaining;
        std::fprintf(out_, "%s%s", CLEAR_LINE, text.c_str());
    }
    // Flushed even with no live line, so each printed line reaches a pipe or log at once.
    std::fflush(out_);
}

void RunLines::endLiveLine()
{
    if (liveLine_)
        std::fputs(CLEAR_LINE, out_);
    liveLine_ = false;
    std::fflush(out_);
}

void RunLines::printTotals(const SequenceEndedEvent& ended)
{
    for (Channel channel : {Channel::A, Channel::B}) {
        const auto& dose = ended.dispensed[channelIndex(channel)];
        // Channels without a total are skipped.
        if (!dose)
            continue;
        char line[160];
        std::snprintf(line, sizeof line, "%s: dispensed %s%.6g ul in all (%.3f s moving)",
                      std::string(channelLetter(channel)).c_str(), dose->lowerBound ? "at least " : "",
                      dose->microlitres, double(dose->milliseconds) / 1000);
        printLine(line);
    }
}

// A job's summary, once its messages are out: before what comes next.
void RunLines::printDispensed()
{
    if (!start_ || !end_)
        return;
    // std::exchange empties both, so each summary prints once.
    const JobStartedEvent start = *std::exchange(start_, std::nullopt);
    const JobEndedEvent end = *std::exchange(end_, std::nullopt);
    const std::string summary = dispensedSummary(start, end);
    // dispensedSummary ends every line with a newline, so each find hits one; an empty summary
    // prints nothing.
    for (std::size_t from = 0; from < summary.size();) {
        const std::size_t to = summary.find('\n', from);
        printLine(summary.substr(from, to - from));
        from = to + 1;
    }
}
