/*
 * Turns what is known of a job into the words shown for it: an outcome word, per-channel volume
 * and moved-time text, a program name and a timeline. A job may be known as a summary read from
 * the history, or as a start and end record at hand. Both become JobFacts first, so the outcome
 * and channel wording take one path. Numbers are formatted with to_chars, so the output does not
 * depend on the locale.
 */
#include "job_words.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

constexpr std::array<Channel, 2> CHANNELS{Channel::A, Channel::B};

const char* channelName(Channel channel)
{
    return channel == Channel::A ? "A" : "B";
}

} // namespace

JobFacts jobFacts(const JobSummary& job)
{
    // start is null when the summary has no start line; jobWords then has no flow unit and shows
    // volumes in microlitres.
    return JobFacts{.start = job.hasStart ? job.start.get() : nullptr,
                    .outcome = job.outcome ? std::optional<std::string_view>(*job.outcome) : std::nullopt,
                    .dispensed = job.dispensed,
                    .newestLineMs = job.lastMs(),
                    .damaged = job.damaged};
}

JobFacts jobFacts(const JobStart& start, const JobEnd& end)
{
    // An end is at hand, so the outcome always decides, and newestLineMs and damaged are never
    // consulted.
    return JobFacts{.start = &start, .outcome = end.outcome, .dispensed = end.dispensed, .newestLineMs = 0, .damaged = false};
}

std::string_view outcomeWord(std::string_view stored)
{
    // Two stored outcomes read as one word, and "ended" reads as "completed"; any other stored
    // word is shown as it is.
    if (stored == "not connected" || stored == "line failed")
        return "device not connected";
    if (stored == "ended")
        return "completed";
    return stored;
}

std::string_view outcomeWord(const JobFacts& facts, std::int64_t nowMs)
{
    if (facts.damaged)
        return "damaged";
    if (facts.outcome)
        return outcomeWord(*facts.outcome);
    // With no end line, a job whose newest line is less than RUNNING_WITHOUT_A_LINE_MS old at
    // nowMs counts as running.
    return nowMs - facts.newestLineMs < RUNNING_WITHOUT_A_LINE_MS ? "running" : "interrupted";
}

JobWords jobWords(const JobFacts& facts, std::int64_t nowMs)
{
    JobWords words;
    words.outcome = outcomeWord(facts, nowMs);
    for (Channel channel : CHANNELS) {
        const auto& dose = facts.dispensed[channelIndex(channel)];
        if (!dose)
            continue;
        const std::string_view unit = facts.start ? std::string_view(facts.start->values[channelIndex(channel)].flowUnit) : "";
        words.channels[channelIndex(channel)] = {volumeWords(*dose, unit), movedWords(dose->milliseconds)};
    }
    return words;
}

bool inMillilitres(std::string_view flowUnit)
{
    return flowUnit.starts_with("ml");
}

std::string plainNumber(double value)
{
    // Digits before the point, or for a number below 1 minus the zeros after it.
    const double magnitude = std::fabs(value);
    // Keeps six significant digits: 12.3456789 has 2 leading digits, so 4 decimals give 12.3457;
    // 0.00123456 gives -2, so 8 decimals keep it whole; a million or more gets no decimals.
    const int leadingDigits = magnitude == 0 ? 1 : int(std::floor(std::log10(magnitude))) + 1;
    // As printf's "%.*f" writes it, without its locale.
    char text[400];
    const auto printed = std::to_chars(std::begin(text), std::end(text), value, std::chars_format::fixed,
                                       std::clamp(6 - leadingDigits, 0, 30));
    std::string number(text, printed.ptr);
    if (number.find('.') != std::string::npos) {
        // Trailing zeros and a bare point are cut only when there is a point, so 2.50000 becomes
        // 2.5 while 100 stays 100.
        number.erase(number.find_last_not_of('0') + 1);
        if (number.back() == '.')
            number.pop_back();
    }
    // A negative zero, or a negative value too small for 30 decimals, prints as -0 and is shown as
    // 0.
    return number == "-0" ? "0" : number;
}

std::string volumeWords(const DispensedDose& dose, std::string_view flowUnit)
{
    const bool millilitres = inMillilitres(flowUnit);
    // e.g. 2500 microlitres with a unit starting "ml" gives "2.5 ml"; otherwise "2500 ul".
    const std::string volume = plainNumber(millilitres ? dose.microlitres / 1000 : dose.microlitres)
        + (millilitres ? " ml" : " ul");
    return dose.lowerBound ? "at least " + volume : volume;
}

std::string movedWords(std::int64_t milliseconds)
{
    // As printf's "%.3f" writes it.
    char text[48];
    const auto printed = std::to_chars(std::begin(text), std::end(text), double(milliseconds) / 1000,
                                       std::chars_format::fixed, 3);
    return std::string(text, printed.ptr) + " s";
}

std::string programWords(const JobSummary& job)
{
    if (!job.hasStart)
        return "?";
    const auto& path = job.start->programPath;
    // With no slash, rfind gives npos and npos + 1 wraps to 0, so the whole path is kept.
    std::string text = path ? path->substr(path->rfind('/') + 1) : "(no file)";
    if (job.start->changedSinceLoad)
        text += '*';
    return text;
}

std::string eventWords(const JobEvent& event)
{
    const std::string channel = event.channel ? std::string(channelName(*event.channel)) + ": " : "";
    switch (event.kind) {
    case JobEvent::Kind::Status: return channel + event.text;
    case JobEvent::Kind::Moving: return channel + "started moving";
    case JobEvent::Kind::Message: return "message: " + event.text;
    case JobEvent::Kind::Step: return "step " + event.text + ": " + std::string(stepStateWord(event.state));
    case JobEvent::Kind::Operator: return "operator: " + event.text;
    }
    return event.text;
}

std::vector<TimelineEntry> timeline(const JobSummary& job)
{
    std::vector<TimelineEntry> entries;
    if (job.hasStart) {
        const JobStart& s = *job.start;
        entries.push_back({job.startMs, "start: " + s.kind + " from " + s.source + " " + s.version + " by " + s.user
                                            + " on " + s.host + ", port " + s.port});
    }
    // In the order the lines were written: the end before a last message.
    const std::size_t beforeEnd = job.outcome ? std::min<std::size_t>(job.eventsBeforeEnd, job.events.size())
                                              : job.events.size();
    // Runs one past the last event so the end entry can also follow every event; e.g. 3 events
    // with eventsBeforeEnd 2 give start, event 0, event 1, end, event 2.
    for (std::size_t i = 0; i <= job.events.size(); ++i) {
        if (i == beforeEnd && job.outcome)
            entries.push_back({job.endMs, "end: " + std::string(outcomeWord(*job.outcome))});
        if (i < job.events.size())
            entries.push_back({job.events[i].timeMs, eventWords(job.events[i])});
    }
    return entries;
}
