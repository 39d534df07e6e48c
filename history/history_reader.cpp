/*
 * Turns a history's bytes into checked lines and job summaries. feed cuts the bytes into lines,
 * and takeLine hashes each one and checks its prev against the hash of the line before, or the one
 * before that after a line that is not JSON. takeLine records bad lines and hands accepted records
 * to applyRecord, or to applyKnown for a line shape read before; both fill the job through apply
 * and jobFor. A range read by a separate reader starts from continueFrom's chain state and is
 * joined by absorb in file order. settle lazily replaces interrupted jobs' volumes with lower
 * bounds before jobs() or findJob hand them out.
 */
#include "history_reader.h"

#include <algorithm>

#include "iso_time.h"
#include "json_text.h"
#include "sha256_hex.h"

namespace {

std::optional<Channel> channelOf(std::optional<std::string_view> name)
{
    // Only the exact names "A" and "B" give a channel; a missing member or any other text gives
    // none.
    if (name == "A")
        return Channel::A;
    if (name == "B")
        return Channel::B;
    return std::nullopt;
}

// The member paths of a channel's group, spelled out once: building them for
// each line cost more than the rest of reading it.
struct ChannelPaths {
    JsonPath syringeVolume;
    JsonPath syringeDiameter;
    JsonPath flowRate;
    JsonPath flowUnit;
    JsonPath targetMode;
    JsonPath targetValue;
    JsonPath targetUnit;
    JsonPath selected;
    JsonPath timerCount;
    JsonPath prescaler;
    JsonPath durationSeconds;
    JsonPath volumeUl;
    JsonPath movedMilliseconds;
    JsonPath lowerBound;
};

// Entry 0 holds channel A's paths and entry 1 channel B's. They are looked up by channelIndex, and
// readStart also reads entries 0 and 1 directly.
constexpr std::array<ChannelPaths, 2> PATHS{
    ChannelPaths{
        .syringeVolume = "values.A.syringeVolume",
        .syringeDiameter = "values.A.syringeDiameter",
        .flowRate = "values.A.flowRate",
        .flowUnit = "values.A.flowUnit",
        .targetMode = "values.A.targetMode",
        .targetValue = "values.A.targetValue",
        .targetUnit = "values.A.targetUnit",
        .selected = "values.A.selected",
        .timerCount = "plans.A.timerCount",
        .prescaler = "plans.A.prescaler",
        .durationSeconds = "plans.A.durationSeconds",
        .volumeUl = "dispensed.A.volumeUl",
        .movedMilliseconds = "dispensed.A.movedMilliseconds",
        .lowerBound = "dispensed.A.lowerBound",
    },
    ChannelPaths{
        .syringeVolume = "values.B.syringeVolume",
        .syringeDiameter = "values.B.syringeDiameter",
        .flowRate = "values.B.flowRate",
        .flowUnit = "values.B.flowUnit",
        .targetMode = "values.B.targetMode",
        .targetValue = "values.B.targetValue",
        .targetUnit = "values.B.targetUnit",
        .selected = "values.B.selected",
        .timerCount = "plans.B.timerCount",
        .prescaler = "plans.B.prescaler",
        .durationSeconds = "plans.B.durationSeconds",
        .volumeUl = "dispensed.B.volumeUl",
        .movedMilliseconds = "dispensed.B.movedMilliseconds",
        .lowerBound = "dispensed.B.lowerBound",
    },
};

PumpChannelSettings readValues(const JsonFields& fields, const ChannelPaths& paths)
{
    // Any member that fields.view or fields.number gives no value for reads as "" or 0.
    const auto text = [&](JsonPath path) { return std::string(fields.view(path).value_or("")); };
    PumpChannelSettings settings;
    settings.syringeVolume = text(paths.syringeVolume);
    settings.syringeDiameter = text(paths.syringeDiameter);
    settings.flowRate = text(paths.flowRate);
    settings.flowUnit = text(paths.flowUnit);
    settings.targetMode = text(paths.targetMode);
    settings.targetValue = text(paths.targetValue);
    settings.targetUnit = text(paths.targetUnit);
    settings.selected = int(fields.number(paths.selected).value_or(0));
    return settings;
}

RunPlan readPlan(const JsonFields& fields, const ChannelPaths& paths)
{
    const auto number = [&](JsonPath path) { return fields.number(path).value_or(0); };
    RunPlan plan;
    plan.timerCount = number(paths.timerCount);
    plan.prescaler = std::int32_t(number(paths.prescaler));
    const double duration = number(paths.durationSeconds);
    // A duration outside what 32 bits hold reads as 0, and so does a NaN, since both comparisons
    // fail. A duration inside the range is truncated: 12.7 gives 12, while -5 and 5e9 give 0.
    plan.durationSeconds = duration >= 0 && duration <= 4294967295.0 ? std::uint32_t(duration) : 0;
    return plan;
}

JobStart readStart(const JsonFields& fields)
{
    const auto text = [&](JsonPath path) { return std::string(fields.view(path).value_or("")); };
    JobStart start;
    start.source = text("source");
    start.kind = text("kind");
    start.version = text("version");
    start.user = text("user");
    start.host = text("host");
    start.port = text("port");
    start.programPath = fields.text("program");
    start.programSha256 = fields.text("programSha256");
    start.changedSinceLoad = fields.flag("changedSinceLoad").value_or(false);
    for (Channel channel : {Channel::A, Channel::B})
        start.values[channelIndex(channel)] = readValues(fields, PATHS[channelIndex(channel)]);
    // Plans are kept when either channel has a timerCount. Both channels are then read, a channel
    // without plan members getting zeros.
    if (fields.find(PATHS[0].timerCount) || fields.find(PATHS[1].timerCount))
        start.plans = std::array<RunPlan, 2>{readPlan(fields, PATHS[0]), readPlan(fields, PATHS[1])};
    return start;
}

std::optional<DispensedDose> readDose(const JsonFields& fields, const ChannelPaths& paths)
{
    const auto volume = fields.number(paths.volumeUl);
    // A channel with no volume in the end line gets no dose at all.
    if (!volume)
        return std::nullopt;
    DispensedDose dose;
    dose.microlitres = *volume;
    dose.milliseconds = std::int64_t(fields.number(paths.movedMilliseconds).value_or(0));
    // A missing lowerBound counts as true.
    dose.lowerBound = fields.flag(paths.lowerBound).value_or(true);
    return dose;
}

// An interrupted run's channel moved from its start at least until the first
// status it showed after that (its end, or the report of a failure), or else
// until the job's last line.
std::optional<DispensedDose> lowerBound(const JobSummary& job, Channel channel)
{
    // No bound is given without a start that holds plans, or when the channel's selected is
    // anything but 1.
    if (!job.hasStart || !job.start->plans || job.start->values[channelIndex(channel)].selected != 1)
        return std::nullopt;
    const auto span = motionSpan(job, channel);
    // With no Moving event the channel moved 0 ms. Without a status after its Moving event, the
    // span runs to the job's last line. For example, Moving at 1000 ms and a last line at 4500 ms
    // give 3500 ms.
    const std::int64_t moved = span ? span->toMs.value_or(job.lastMs()) - span->fromMs : 0;
    return dispensedDose(job.start->values[channelIndex(channel)], (*job.start->plans)[channelIndex(channel)], moved,
                         true);
}

// A write cut short leaves the start of a record: a prefix of `{"job":"` or
// more than it.
bool looksTorn(std::string_view line)
{
    // `{"jo` is a prefix of the opening and `{"job":"7` starts with it, so both look torn; an
    // empty line never does.
    constexpr std::string_view RECORD_START = R"({"job":")";
    return !line.empty()
        && (line.starts_with(RECORD_START) || RECORD_START.starts_with(line));
}

} // namespace

const std::shared_ptr<const JobStart>& noJobStart()
{
    // One empty start, made on first use, is shared by every summary that has none.
    static const auto none = std::make_shared<const JobStart>();
    return none;
}

// fields_ is made here, so each reader owns one JsonFields to parse into.
HistoryReader::HistoryReader(JobDetail detail) : detail_(detail), fields_(std::make_unique<JsonFields>()) {}

HistoryReader::~HistoryReader() = default;
HistoryReader::HistoryReader(HistoryReader&&) noexcept = default;
HistoryReader& HistoryReader::operator=(HistoryReader&&) noexcept = default;

std::string BadLine::text() const
{
    const std::string line = "line " + std::to_string(number) + ": ";
    switch (fault) {
    case Fault::NotJson: return line + "not a valid JSON object (the line was edited or damaged)";
    case Fault::NotARecord: return line + "not a run history record (no job, type, time or prev)";
    case Fault::ChainBroken:
        return number == 1 ? line + "its prev is not that of a first line (lines were removed before it)"
                           : line + "its prev is not the SHA-256 of line " + std::to_string(number - 1) + " (line "
                + std::to_string(number - 1) + " was edited, or lines were removed or moved here)";
    case Fault::Torn: return line + "torn: a write was cut short (a power loss); the history goes on past it";
    }
    return line;
}

void HistoryReader::feed(std::string_view bytes)
{
    // Lines are cut at each '\n', and a line split across calls gathers in pending_. For example,
    // feed("ab") then feed("c\nd") takes "abc" and leaves "d" pending. When nothing is pending,
    // the line is taken straight from the bytes without a copy.
    std::size_t from = 0;
    for (;;) {
        const std::size_t end = bytes.find('\n', from);
        if (end == std::string_view::npos)
            break;
        if (pending_.empty()) {
            takeLine(bytes.substr(from, end - from));
        } else {
            pending_.append(bytes.substr(from, end - from));
            takeLine(pending_);
            pending_.clear();
        }
        from = end + 1;
    }
    // Whatever follows the last line end waits for the next feed or for finish.
    pending_.append(bytes.substr(from));
}

void HistoryReader::finish()
{
    if (pending_.empty())
        return;
    // A leftover without its line end is counted as a line but never parsed: it is Torn if it
    // starts like a record, else NotJson. The chain state is left unchanged.
    badLines_.push_back({++lines_, looksTorn(pending_) ? BadLine::Fault::Torn : BadLine::Fault::NotJson});
    pending_.clear();
}

HistoryReader::ChainContext HistoryReader::contextAfter(std::string_view beforeLast, std::string_view last)
{
    // The context is what takeLine would leave after reading beforeLast and then last. A range
    // that starts after them then checks its first line as if read on.
    const bool json = JsonFields().parse(last);
    return ChainContext{.lastHash = sha256Hex(last),
                        .beforeLastHash = sha256Hex(beforeLast),
                        .lastWasValidJson = json,
                        .lastLooksTorn = !json && looksTorn(last)};
}

void HistoryReader::continueFrom(const ChainContext& context)
{
    // Only the chain state is taken; lines_ and badLines_ are left alone. A range's bad lines are
    // therefore numbered within it until absorb shifts them.
    lastHash_ = context.lastHash;
    beforeLastHash_ = context.beforeLastHash;
    lastWasValidJson_ = context.lastWasValidJson;
    lastLooksTorn_ = context.lastLooksTorn;
}

// Sizes the job index once for the jobs that many bytes may hold (a job takes
// a few kilobytes), rather than growing it step by step.
void HistoryReader::expectJobsIn(std::uint64_t bytes)
{
    // For example, 10 MiB of history reserves room for 10240 jobs.
    constexpr std::uint64_t BYTES_PER_JOB = 1024;
    jobIndex_.reserve(std::size_t(bytes / BYTES_PER_JOB), idOfJob());
}

// Takes the jobs and lines of a reader that read on from where this one
// stopped.
void HistoryReader::absorb(HistoryReader&& later)
{
    // The later reader's flags about lines before its range are settled first, against this
    // reader's last bad line and last accepted job, before anything of it is added.
    if (later.tornLineBefore_ && !badLines_.empty())
        badLines_.back().fault = BadLine::Fault::Torn;
    if (later.damagesJobBefore_)
        markLastAcceptedJobDamaged();
    for (BadLine bad : later.badLines_) {
        // Its lines were numbered from 1 within its range. Adding lines_ before lines_ grows
        // places them after this reader's lines.
        bad.number += lines_;
        badLines_.push_back(bad);
    }
    std::vector<std::size_t> moved;
    moved.reserve(later.jobs_.size());
    // mergeJob gives each of its jobs an index here, and the later reader's own indices are
    // translated through moved.
    for (JobSummary& job : later.jobs_)
        moved.push_back(mergeJob(std::move(job)));
    if (later.lastAcceptedJob_)
        lastAcceptedJob_ = moved[*later.lastAcceptedJob_];
    if (!moved.empty())
        lastJobIndex_ = moved[later.lastJobIndex_];
    lines_ += later.lines_;
    fileOffset_ += later.fileOffset_;
    // The later reader read on past this one, so its pending bytes and chain state become the
    // current ones.
    pending_ = std::move(later.pending_);
    lastHash_ = std::move(later.lastHash_);
    beforeLastHash_ = std::move(later.beforeLastHash_);
    lastWasValidJson_ = later.lastWasValidJson_;
    lastLooksTorn_ = later.lastLooksTorn_;
    // The joined jobs need their lower bounds worked out again.
    settled_ = false;
}

// A job's lines read later join what was read of it before, as if read in one.
std::size_t HistoryReader::mergeJob(JobSummary&& part)
{
    // A job new to this reader is appended whole, which keeps jobs in the order of their first
    // line.
    const auto [index, added] = jobIndex_.findOrAdd(part.job, jobs_.size(), idOfJob());
    if (added) {
        jobs_.push_back(std::move(part));
        return index;
    }
    JobSummary& job = jobs_[index];
    // The part was read after what is here, so its start, events and end replace or extend what
    // was read before.
    if (part.hasStart) {
        job.hasStart = true;
        job.startMs = part.startMs;
        job.start = std::move(part.start);
    }
    job.events.insert(job.events.end(), std::make_move_iterator(part.events.begin()),
                      std::make_move_iterator(part.events.end()));
    if (part.outcome) {
        job.outcome = std::move(part.outcome);
        job.dispensed = part.dispensed;
        job.endMs = part.endMs;
    }
    job.latestLineMs = std::max(job.latestLineMs, part.latestLineMs);
    job.damaged = job.damaged || part.damaged;
    letGoOfEventsIfEnded(job);
    return index;
}

void HistoryReader::markLastAcceptedJobDamaged()
{
    // A range with no accepted job yet cannot mark the job before it, so absorb does so through
    // damagesJobBefore_.
    if (lastAcceptedJob_)
        jobs_[*lastAcceptedJob_].damaged = true;
    else
        damagesJobBefore_ = true;
}

void HistoryReader::markLastBadLineTorn()
{
    // lines_ already counts the current line, so lines_ - 1 is the line just before it, and only a
    // bad line there is the one chained past. Otherwise that line was read by an earlier range,
    // and the flag lets absorb mark it.
    if (!badLines_.empty() && badLines_.back().number == lines_ - 1)
        badLines_.back().fault = BadLine::Fault::Torn;
    else
        tornLineBefore_ = true;
}

void HistoryReader::takeLine(std::string_view line)
{
    const std::int64_t number = ++lines_;
    sha256Hex(line, lineHash_);
    // A line of a shape read before needs no reading of its members.
    const auto known = shapes_.known(line);
    JsonFields& fields = *fields_;
    // A known shape is taken as JSON without parsing; any other line is parsed into storage kept
    // from line to line.
    const bool json = known || fields.parse(line);
    // A JSON line whose prev is not a string has no prev, so it fails the chain check below.
    const auto prev = known ? std::optional(known->varying.prev) : json ? fields.view("prev") : std::nullopt;
    // A line after one that is not JSON may chain past it, as a writer does
    // after a cut write.
    const bool chainsPast = !lastWasValidJson_ && prev == beforeLastHash_;
    // A line that is not JSON is reported, but it marks no job, since its job cannot be read.
    if (!json) {
        badLines_.push_back({number, BadLine::Fault::NotJson});
    } else if (prev != lastHash_ && !chainsPast) {
        badLines_.push_back({number, BadLine::Fault::ChainBroken});
        // A broken chain damages both the job of the last accepted line and the job this line
        // names, if it names one.
        markLastAcceptedJobDamaged();
        if (const auto job = known ? std::optional(known->varying.job) : fields.view("job"))
            jobFor(*job).damaged = true;
    } else {
        if (prev != lastHash_ && lastLooksTorn_)
            markLastBadLineTorn();
        // A JSON line that chains but says nothing known is reported as NotARecord.
        if (known ? applyKnown(*known) : applyRecord(fields))
            lastAcceptedJob_ = lastJobIndex_;
        else
            badLines_.push_back({number, BadLine::Fault::NotARecord});
    }
    // The chain state advances for every line, bad or not. The next line must chain to this one's
    // hash, or past it when this one is not JSON.
    lastWasValidJson_ = json;
    lastLooksTorn_ = !json && looksTorn(line);
    // The three buffers turn round: no line costs an allocation.
    std::swap(beforeLastHash_, lastHash_);
    std::swap(lastHash_, lineHash_);
}

bool HistoryReader::applyRecord(const JsonFields& fields)
{
    const auto job = fields.view("job");
    const auto type = fields.view("type");
    const auto time = fields.view("time");
    const auto timeMs = parseIsoUtcTime(time.value_or(""));
    // Its prev was matched to the hash of a line before: it is one.
    if (!job || job->empty() || !type || !timeMs)
        return false;
    // End lines skip the shape memory and are applied straight from their members.
    if (*type == "end")
        return applyEnd(*job, *timeMs, fields);
    const auto said = whatIsSaid(*type, fields);
    if (!said)
        return false;
    // A shape is remembered only for a line that says something known, so later lines of that
    // shape skip member reading.
    shapes_.remember(fields.document(), *said);
    apply(*job, *timeMs, *said);
    return true;
}

// What applyRecord makes of a line of a shape that it read before.
bool HistoryReader::applyKnown(const LineShapes<Said>::Known& known)
{
    // The time differs between lines of one shape, so it is parsed again for each.
    const auto timeMs = parseIsoUtcTime(known.varying.time);
    if (known.varying.job.empty() || !timeMs)
        return false;
    apply(known.varying.job, *timeMs, known.said);
    return true;
}

std::optional<HistoryReader::Said> HistoryReader::whatIsSaid(std::string_view type, const JsonFields& fields)
{
    if (type == "start") {
        if (!fields.view("source") || !fields.view("kind"))
            return std::nullopt;
        // Every later line of this shape reuses this same shared JobStart through the shape
        // memory.
        return std::make_shared<const JobStart>(readStart(fields));
    }
    // A channel that still moves adds no event: its line only carries the
    // job's last known moment on.
    if (type == "status" && channelOf(fields.view("channel")) && fields.view("clock") == "running")
        return StillMoving{};
    if (auto event = eventOf(type, fields))
        return std::move(*event);
    return std::nullopt;
}

// The event's time is the line's: it is set when the event is applied.
std::optional<JobEvent> HistoryReader::eventOf(std::string_view type, const JsonFields& fields)
{
    if (type == "message") {
        const auto text = fields.view("text");
        // A message without text says nothing known.
        return text ? std::optional(JobEvent{0, JobEvent::Kind::Message, std::nullopt, std::string(*text)})
                    : std::nullopt;
    }
    if (type != "status")
        return std::nullopt;
    const auto channel = channelOf(fields.view("channel"));
    if (!channel)
        return std::nullopt;
    // A status member wins over the clock. A channel line with neither a status nor a started
    // clock yields nothing.
    if (const auto status = fields.view("status"))
        return JobEvent{0, JobEvent::Kind::Status, channel, std::string(*status)};
    if (fields.view("clock") == "started")
        return JobEvent{0, JobEvent::Kind::Moving, channel, {}};
    return std::nullopt;
}

void HistoryReader::apply(std::string_view job, std::int64_t timeMs, const Said& said)
{
    JobSummary& summary = jobFor(job);
    // Only a start or an event changes more than latestLineMs; StillMoving passes through both
    // branches.
    if (const auto* start = std::get_if<std::shared_ptr<const JobStart>>(&said)) {
        summary.hasStart = true;
        summary.startMs = timeMs;
        summary.start = *start;
    } else if (const auto* event = std::get_if<JobEvent>(&said)) {
        summary.events.push_back(*event);
        summary.events.back().timeMs = timeMs;
        letGoOfEventsIfEnded(summary);
    }
    summary.latestLineMs = std::max(summary.latestLineMs, timeMs);
    // Any change means settle must run again before jobs are handed out.
    settled_ = false;
}

bool HistoryReader::applyEnd(std::string_view job, std::int64_t timeMs, const JsonFields& fields)
{
    const auto outcome = fields.view("outcome");
    if (!outcome)
        return false;
    JobSummary& summary = jobFor(job);
    // A second end line for the same job replaces the first one's outcome, volumes and time.
    summary.outcome = *outcome;
    for (Channel c : {Channel::A, Channel::B})
        summary.dispensed[channelIndex(c)] = readDose(fields, PATHS[channelIndex(c)]);
    summary.endMs = timeMs;
    summary.latestLineMs = std::max(summary.latestLineMs, timeMs);
    letGoOfEventsIfEnded(summary);
    return true;
}

// Only an interrupted job's bounds are taken from its events; a reader of
// summaries keeps no others, which spares it most of a large history's memory.
void HistoryReader::letGoOfEventsIfEnded(JobSummary& job) const
{
    // Events are cleared only for a Summary reader and a job with an outcome, because settle reads
    // events only of interrupted jobs.
    if (detail_ == JobDetail::Summary && job.outcome)
        job.events = {};
}

JobSummary& HistoryReader::jobFor(std::string_view id)
{
    // A job's lines mostly follow each other.
    if (lastJobIndex_ < jobs_.size() && jobs_[lastJobIndex_].job == id)
        return jobs_[lastJobIndex_];
    // A new id is added at jobs_.size(), the index findOrAdd was given, so the job is appended
    // right there.
    const auto [index, added] = jobIndex_.findOrAdd(id, jobs_.size(), idOfJob());
    if (added)
        jobs_.emplace_back().job = id;
    lastJobIndex_ = index;
    return jobs_[index];
}

void HistoryReader::settle()
{
    if (settled_)
        return;
    for (JobSummary& job : jobs_) {
        // Only jobs without an end line are touched, and their volumes are recomputed as lower
        // bounds each time settle runs.
        if (!job.interrupted())
            continue;
        // A job seen without a start line is counted as damaged.
        if (!job.hasStart)
            job.damaged = true;
        for (Channel channel : {Channel::A, Channel::B})
            job.dispensed[channelIndex(channel)] = lowerBound(job, channel);
    }
    settled_ = true;
}

std::optional<BadLine> HistoryReader::firstDamage() const
{
    // Torn lines are passed over, and the first bad line with any other fault is returned.
    for (const BadLine& line : badLines_)
        if (line.isDamage())
            return line;
    return std::nullopt;
}

const std::deque<JobSummary>& HistoryReader::jobs()
{
    // Lower bounds are brought up to date before the jobs are handed out.
    settle();
    return jobs_;
}

std::optional<std::size_t> HistoryReader::jobIndex(std::string_view id) const
{
    return jobIndex_.find(id, idOfJob());
}

const JobSummary* HistoryReader::findJob(std::string_view idOrPrefix)
{
    settle();
    // An exact id wins; otherwise the prefix must match exactly one job. With jobs "ab1" and
    // "ab2", "ab1" finds the first, while "ab" and "abc" find none.
    if (const auto at = jobIndex_.find(idOrPrefix, idOfJob()))
        return &jobs_[*at];
    const JobSummary* found = nullptr;
    for (const JobSummary& job : jobs_) {
        if (job.job.compare(0, idOrPrefix.size(), idOrPrefix) != 0)
            continue;
        if (found)
            return nullptr;  // more than one job begins so
        found = &job;
    }
    return found;
}

std::optional<ChannelMotionSpan> motionSpan(const JobSummary& job, Channel channel)
{
    std::optional<ChannelMotionSpan> span;
    // Only this channel's events count. The first Moving event opens the span and the first Status
    // after it closes it; a Status before it and any later Moving events are ignored. For example,
    // Status 500, Moving 1000, Moving 2000, Status 3000 give a span from 1000 to 3000.
    for (const JobEvent& event : job.events) {
        if (event.channel != channel)
            continue;
        if (!span && event.kind == JobEvent::Kind::Moving) {
            span = ChannelMotionSpan{.fromMs = event.timeMs, .toMs = std::nullopt};
        } else if (span && event.kind == JobEvent::Kind::Status) {
            span->toMs = event.timeMs;
            break;
        }
    }
    return span;
}
