#pragma once

#include <array>
#include <deque>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "history_record.h"
#include "job_index.h"
#include "line_shapes.h"

class JsonFields;

// A line of the history that the listings skip, and why.
struct BadLine {
    enum class Fault {
        NotJson,      // not one valid JSON object: edited, or not written by a pump program
        NotARecord,   // valid JSON without a job, a known type, a time or a prev
        ChainBroken,  // its prev is not the SHA-256 of the line before: a line edited, removed or moved
        Torn,         // a write cut short (a power loss); the next line chains past it
    };
    std::int64_t number = 0;  // counted from 1
    Fault fault = Fault::NotJson;

    // Whether it shows tampering or damage, not a cut write.
    bool isDamage() const { return fault != Fault::Torn; }
    // "line 12: its prev is not the SHA-256 of line 11 (line 11 was edited, ...)"
    std::string text() const;
};

// One thing a job did, in the order it was written.
struct JobEvent {
    enum class Kind { Status, Moving, Message };
    std::int64_t timeMs = 0;  // since 1970, UTC
    Kind kind = Kind::Status;
    std::optional<Channel> channel;
    std::string text;
};

// The start of a job whose start line is missing: every field empty.
const std::shared_ptr<const JobStart>& noJobStart();

// What the history holds about one job.
struct JobSummary {
    std::string job;
    bool hasStart = false;    // false when its start line was damaged
    std::int64_t startMs = 0;
    // Shared and never changed once read: a summary moves in a few words.
    std::shared_ptr<const JobStart> start = noJobStart();
    std::vector<JobEvent> events;        // none once it ended, for a reader of summaries
    std::optional<std::string> outcome;  // none: the job's end line is missing
    std::int64_t endMs = 0;              // its end line's time, when it has one
    std::int64_t latestLineMs = 0;       // the latest time of any of its lines
    // Per channel that moved: from the end line, or for an interrupted job a
    // lower bound up to its last line.
    std::array<std::optional<DispensedDose>, 2> dispensed;
    bool damaged = false;  // one of its lines was skipped, or the chain broke next to one

    bool interrupted() const { return !outcome; }
    // Its end, or else its latest line.
    std::int64_t lastMs() const { return outcome ? endMs : latestLineMs; }
    // The outcome, or "interrupted".
    std::string outcomeText() const { return outcome ? *outcome : "interrupted"; }
};

// A channel's motion as its lines tell it: from its start marker to the first
// status it showed after that (its end, or the report of a failure). The end is
// missing while nothing followed the start.
struct ChannelMotionSpan {
    std::int64_t fromMs = 0;
    std::optional<std::int64_t> toMs;
};
std::optional<ChannelMotionSpan> motionSpan(const JobSummary& job, Channel channel);

// How readFile shares a large history among threads: each reads and checks a
// range of whole lines, and the ranges are joined in order.
struct HistoryReadOptions {
    unsigned threads = 0;                        // 0: one per processor, at most four
    std::uint64_t minRangeBytes = 4 << 20;       // no thread gets less than this
};

// How much of each job a reader keeps.
enum class JobDetail {
    Timeline,  // every event, for a job's timeline or chart
    Summary,   // an ended job's events are let go: its end line holds its outcome and volumes
};

// Reads a history, also one that another program is appending to: only lines
// with their line end are taken, the rest waits for the next read. Checks
// each line and the chain, skips and reports bad lines, and gathers the jobs.
class HistoryReader {
public:
    explicit HistoryReader(JobDetail detail = JobDetail::Timeline);
    ~HistoryReader();
    HistoryReader(HistoryReader&&) noexcept;
    HistoryReader& operator=(HistoryReader&&) noexcept;

    // Reads what the file gained since the last call. The system's text when it
    // cannot be read; a missing file reads as empty.
    std::optional<std::string> readFile(const std::string& path, HistoryReadOptions options = {});
    // Reads only the newest part of a file not read before: the lines that
    // begin in its last `bytes`, for a first look at a large history. Jobs that
    // began before them show no start; bad lines are numbered from the first
    // line read.
    std::optional<std::string> readNewest(const std::string& path, std::uint64_t bytes);
    // Takes bytes that follow what was fed before.
    void feed(std::string_view bytes);
    // No more bytes will come: a last line without its line end is torn.
    void finish();

    std::int64_t lineCount() const { return lines_; }
    const std::vector<BadLine>& badLines() const { return badLines_; }
    // The first line that shows damage (not a torn write), if any.
    std::optional<BadLine> firstDamage() const;
    // The jobs in the order of their first line.
    const std::deque<JobSummary>& jobs();
    const JobSummary* findJob(std::string_view idOrPrefix);
    // Where the job with this id is in jobs().
    std::optional<std::size_t> jobIndex(std::string_view id) const;

private:
    // What the check of a line needs of the two lines before it.
    struct ChainContext {
        std::string lastHash;
        std::string beforeLastHash;
        bool lastWasValidJson = true;
        bool lastLooksTorn = false;
    };
    static ChainContext contextAfter(std::string_view beforeLast, std::string_view last);
    static std::optional<ChainContext> contextBefore(int fd, std::uint64_t from, std::uint64_t end);
    // Bytes [from, to) of the file; a range after the first starts from the
    // chain state of the lines before it.
    struct Range {
        std::uint64_t from = 0;
        std::uint64_t to = 0;
        std::optional<ChainContext> context;
    };

    std::optional<std::string> readRange(int fd, const Range& range);
    std::optional<std::string> readRanges(int fd, const std::vector<Range>& ranges);
    std::vector<Range> splitIntoRanges(int fd, std::uint64_t size, HistoryReadOptions options) const;
    void continueFrom(const ChainContext& context);
    void expectJobsIn(std::uint64_t bytes);
    void absorb(HistoryReader&& later);
    std::size_t mergeJob(JobSummary&& part);
    void markLastAcceptedJobDamaged();
    void markLastBadLineTorn();
    void takeLine(std::string_view line);
    // What a line says apart from its job and time: a job's start, one of
    // its events, or that a channel still moves. Its end is not kept by
    // shape: its volumes differ from one job to the next.
    struct StillMoving {};
    using Said = std::variant<std::shared_ptr<const JobStart>, JobEvent, StillMoving>;

    bool applyRecord(const JsonFields& fields);
    bool applyKnown(const LineShapes<Said>::Known& known);
    static std::optional<Said> whatIsSaid(std::string_view type, const JsonFields& fields);
    static std::optional<JobEvent> eventOf(std::string_view type, const JsonFields& fields);
    void apply(std::string_view job, std::int64_t timeMs, const Said& said);
    bool applyEnd(std::string_view job, std::int64_t timeMs, const JsonFields& fields);
    JobSummary& jobFor(std::string_view id);
    // The id of the job at this index in jobs_, for the job index.
    auto idOfJob() const
    {
        return [this](std::size_t index) { return std::string_view(jobs_[index].job); };
    }
    void letGoOfEventsIfEnded(JobSummary& job) const;
    void settle();

    JobDetail detail_;
    std::string pending_;
    std::uint64_t fileOffset_ = 0;
    std::int64_t lines_ = 0;
    std::vector<BadLine> badLines_;
    std::string lastHash_ = std::string(64, '0');  // what the first line chains to
    std::string beforeLastHash_;
    std::string lineHash_;  // of the line being taken
    bool lastWasValidJson_ = true;
    bool lastLooksTorn_ = false;
    std::deque<JobSummary> jobs_;
    JobIndex jobIndex_;
    std::size_t lastJobIndex_ = 0;                  // of the job jobFor found last
    std::optional<std::size_t> lastAcceptedJob_;  // of the last line taken
    std::unique_ptr<JsonFields> fields_;  // one line's, its storage kept from line to line
    LineShapes<Said> shapes_;
    bool settled_ = true;
    // A range read apart from the lines before it cannot mark them; the join
    // does: the job of the last line taken before it is damaged, or the last
    // bad line before it was a cut write.
    bool damagesJobBefore_ = false;
    bool tornLineBefore_ = false;
};
