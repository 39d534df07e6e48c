#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "history_reader.h"

// One presentation of a job, the same wherever a job is shown: its outcome
// word, each channel's volume in the channel's flow-unit family with
// "at least" before a lower bound, and the time it moved.

// What a job's words are made of. The reader's summary gives it
// (jobFacts(summary)), and so does a live job once it ended
// (jobFacts(start, end)).
struct JobFacts {
    const JobStart* start = nullptr;           // none: its start line is missing
    std::optional<std::string_view> outcome;   // as the end stores it; none: no end yet
    std::array<std::optional<DispensedDose>, 2> dispensed;
    std::int64_t newestLineMs = 0;             // when its newest line was written
    bool damaged = false;                      // a line of it was skipped, or the chain broke next to one
};

JobFacts jobFacts(const JobSummary& job);
JobFacts jobFacts(const JobStart& start, const JobEnd& end);

// A channel's words; both empty for a channel that moved nothing.
struct ChannelWords {
    std::string volume;  // "416.768 ul", "at least 10.0024 ml"
    std::string moved;   // "2.500 s"
};

struct JobWords {
    std::string outcome;  // completed, stopped, far limit, device not connected, stop not confirmed,
                          // running, interrupted, damaged
    std::array<ChannelWords, 2> channels;
};

// A job without an end is running while its newest line is younger than
// this: a moving channel writes a line every 30 s.
constexpr std::int64_t RUNNING_WITHOUT_A_LINE_MS = 75'000;

JobWords jobWords(const JobFacts& facts, std::int64_t nowMs);
// The outcome word alone.
std::string_view outcomeWord(const JobFacts& facts, std::int64_t nowMs);

// The word for an outcome as the writer stores it ("not connected" and
// "line failed" read "device not connected", "ended" reads "completed").
std::string_view outcomeWord(std::string_view stored);

// "416.768 ul" or, for a flow unit in ml, "0.416768 ml"; six significant
// digits, never an exponent; "at least " before a lower bound.
std::string volumeWords(const DispensedDose& dose, std::string_view flowUnit);
// "2.500 s"
std::string movedWords(std::int64_t milliseconds);
// Whether a channel's flow unit is in millilitres.
bool inMillilitres(std::string_view flowUnit);
// A number with six significant digits, never an exponent, no trailing zeros.
std::string plainNumber(double value);

// The program a job ran: the file's name, "*" when its fields were changed
// after loading, "(no file)" when none was loaded, "?" when the job's start
// line is missing.
std::string programWords(const JobSummary& job);

// One line of a job's timeline: when, and what.
struct TimelineEntry {
    std::int64_t timeMs = 0;
    std::string text;
};

// "A: Moving Forward", "A: started moving", "message: Program Terminated",
// "step 4.1 (pass 2 of 3): done", "operator: Put a full syringe on A.".
std::string eventWords(const JobEvent& event);
// The job's start, its events and its end, in order.
std::vector<TimelineEntry> timeline(const JobSummary& job);
