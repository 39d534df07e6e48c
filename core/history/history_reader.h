#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "history_record.h"

struct LineBatch;
class LineBatchReaders;
struct LineReading;

// A line of the history that the listings skip, and why.
struct BadLine {
    enum class Fault {
        NotJson,      // not one valid JSON object: edited, or not written by a pump program
        NotARecord,   // valid JSON, but not a run history record (see `reason`)
        ChainBroken,  // its prev is not the SHA-256 of the line before: a line edited, removed or moved
        Torn,         // a write cut short (a power loss); the next line chains past it
    };
    std::int64_t number = 0;  // counted from 1
    Fault fault = Fault::NotJson;
    std::string reason;  // what a line that is no record lacks or holds too much

    // Whether it shows tampering or damage, not a cut write.
    bool isDamage() const { return fault != Fault::Torn; }
    // "line 12: its prev is not the SHA-256 of line 11 (line 11 was edited, ...)"
    std::string text() const;
};

// One thing a job did, in the order it was written. A sequence's step is told
// by its number in `text` and its state; an operator step's text follows as
// an event of its own.
struct JobEvent {
    enum class Kind { Status, Moving, Message, Step, Operator };
    std::int64_t timeMs = 0;  // since 1970, UTC
    Kind kind = Kind::Status;
    std::optional<Channel> channel;
    StepState state = StepState::Running;  // a Step's
    std::string text;
};

// The start of a job whose start line is missing: every field empty.
const std::shared_ptr<const JobStart>& noJobStart();

// What the history holds about one job.
struct JobSummary {
    std::string job;
    bool hasStart = false;  // false when its start line is missing
    bool damaged = false;   // one of its lines was skipped, or the chain broke next to one
    // A dose step's run: where its sequence is in the jobs, once that started
    // (32 bits fit beside the flags: a summary is most of a reader's memory).
    std::optional<std::uint32_t> sequence;
    // How many of its events came before its end line: a job's last message
    // (the box the operator answers) is written after its end.
    std::uint32_t eventsBeforeEnd = 0;
    std::int64_t startMs = 0;
    std::shared_ptr<const JobStart> start = noJobStart();
    std::vector<JobEvent> events;        // none once it ended, for a reader of summaries
    std::optional<std::string> outcome;  // as the end line stores it; none: the end line is missing
    std::int64_t endMs = 0;              // its end line's time, when it has one
    // The latest time of any of its lines; a sequence's counts its steps' too.
    std::int64_t latestLineMs = 0;
    // Per channel that moved: from the end line, or for a job without one a
    // lower bound up to its last line (for a sequence, the sum of its steps').
    std::array<std::optional<DispensedDose>, 2> dispensed;

    bool interrupted() const { return !outcome; }
    // Its end, or else its latest line.
    std::int64_t lastMs() const { return outcome ? endMs : latestLineMs; }
    // The outcome as stored, or "interrupted".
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

// How much of each job a reader keeps.
enum class JobDetail {
    Timeline,  // every event, for a job's timeline or chart
    Summary,   // an ended job's events are let go: its end line holds its outcome and volumes
};

// Reads a history, also one that another program is appending to: only lines
// with their line end are taken, the rest waits for the next read. Checks
// each line and the chain, skips and reports bad lines, and gathers the jobs.
// Batches of lines are read (hashed, parsed, checked) on threads side by
// side, and followed in order, through the chain and into their jobs, on the
// calling thread meanwhile.
class HistoryReader {
public:
    explicit HistoryReader(JobDetail detail = JobDetail::Timeline);
    ~HistoryReader();
    HistoryReader(HistoryReader&&) noexcept;
    HistoryReader& operator=(HistoryReader&&) noexcept;

    // Reads what the file gained since the last call. The system's text when it
    // cannot be read; a missing file reads as empty.
    std::optional<std::string> readFile(const std::string& path);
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
    // A line that is not JSON, waiting for the next JSON line to tell whether
    // it was a cut write that the chain passes over.
    struct Unchained {
        std::int64_t number;
        std::string hash;
        bool looksTorn;
    };

    // Equal starts, compared whole; a start read is looked up as it is.
    static const JobStart& startOf(const JobStart& start) { return start; }
    static const JobStart& startOf(const std::shared_ptr<const JobStart>& start) { return *start; }
    struct StartHash {
        using is_transparent = void;
        std::size_t operator()(const auto& start) const { return hash(startOf(start)); }
        static std::size_t hash(const JobStart& start);
    };
    struct StartEqual {
        using is_transparent = void;
        bool operator()(const auto& a, const auto& b) const { return startOf(a) == startOf(b); }
    };

    void takeLines(std::size_t added);
    void followOldestBatch();
    void followAllBatches();
    void follow(LineReading& line);
    void settleUnchained(bool chained, const std::vector<std::size_t>& jobsAfter);
    void apply(HistoryRecord& record, std::size_t jobIndex, std::int64_t number);
    std::optional<std::uint32_t> sequenceOf(const JobStart& start) const;
    void markDamaged(const std::vector<std::size_t>& jobs);
    std::shared_ptr<const JobStart> shared(JobStart&& start);
    void reserveIndexFor(std::uint64_t bytes);
    std::size_t jobIndexFor(const std::string& id);
    void letGoOfEventsIfEnded(JobSummary& job) const;
    void settle();

    JobDetail detail_;
    std::deque<std::unique_ptr<LineBatch>> batches_;  // being read, oldest first
    std::vector<std::unique_ptr<LineBatch>> spareBatches_;
    // Its threads, once a batch is large enough for them; they end before the
    // batches go.
    std::unique_ptr<LineBatchReaders> readers_;
    std::string buffer_;  // bytes fed that are not yet taken
    std::uint64_t fileOffset_ = 0;
    std::int64_t lines_ = 0;
    std::vector<BadLine> badLines_;
    std::string lastHash_ = std::string(64, '0');  // of the last JSON line: what the next chains to
    std::vector<std::size_t> lastJobs_;            // the jobs that line named
    std::vector<std::size_t> lineJobs_;            // those of the line being followed
    std::vector<Unchained> unchained_;             // not JSON, since the last JSON line
    bool damageNextJob_ = false;                   // a line before named no job
    std::deque<JobSummary> jobs_;                  // its elements never move: the index views their ids
    std::unordered_map<std::string_view, std::size_t> index_;
    std::unordered_set<std::shared_ptr<const JobStart>, StartHash, StartEqual> starts_;
    bool settled_ = true;
};
