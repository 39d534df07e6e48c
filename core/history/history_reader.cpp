#include "history_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "line_batch.h"
#include "line_batch_readers.h"

namespace {

// A batch of lines: its readings are about a megabyte.
constexpr std::size_t READ_CHUNK = 1 << 18;
// Fewer bytes than this are read on the thread that follows them: handing
// them to another thread would cost more than it saves.
constexpr std::size_t BYTES_FOR_A_THREAD = 64 * 1024;

// An interrupted run's channel moved from its start at least until the first
// status it showed after that (its end, or the report of a failure), or else
// until the job's last line.
std::optional<DispensedDose> lowerBound(const JobSummary& job, Channel channel)
{
    if (!job.hasStart || !job.start->plans || job.start->values[channelIndex(channel)].selected != 1)
        return std::nullopt;
    const auto span = motionSpan(job, channel);
    const std::int64_t moved = span ? span->toMs.value_or(job.lastMs()) - span->fromMs : 0;
    return dispensedDose(job.start->values[channelIndex(channel)], (*job.start->plans)[channelIndex(channel)], moved,
                         true);
}

std::int64_t millisecondsOf(std::chrono::system_clock::time_point time)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

// The events a record adds to its job's timeline; none for a start, an end,
// or a line that only says a channel still moves or a sequence still waits.
void addEvents(decltype(HistoryRecord::body)& body, std::int64_t timeMs, std::vector<JobEvent>& events)
{
    using Kind = JobEvent::Kind;
    if (auto* status = std::get_if<JobStatus>(&body)) {
        events.push_back({timeMs, Kind::Status, status->channel, {}, std::move(status->text)});
    } else if (const auto* motion = std::get_if<JobMotion>(&body)) {
        events.push_back({timeMs, Kind::Moving, motion->channel, {}, {}});
    } else if (auto* message = std::get_if<JobMessage>(&body)) {
        events.push_back({timeMs, Kind::Message, std::nullopt, {}, std::move(message->text)});
    } else if (auto* step = std::get_if<JobStep>(&body); step && step->state != StepState::StillWaiting) {
        events.push_back({timeMs, Kind::Step, std::nullopt, step->state, std::move(step->step)});
        if (step->text)
            events.push_back({timeMs, Kind::Operator, std::nullopt, {}, std::move(*step->text)});
    }
}

void addTo(std::optional<DispensedDose>& total, const DispensedDose& part)
{
    if (!total)
        total = DispensedDose{.milliseconds = 0, .microlitres = 0, .lowerBound = true};
    total->milliseconds += part.milliseconds;
    total->microlitres += part.microlitres;
}

} // namespace

const std::shared_ptr<const JobStart>& noJobStart()
{
    static const auto none = std::make_shared<const JobStart>();
    return none;
}

HistoryReader::HistoryReader(JobDetail detail) : detail_(detail) {}
HistoryReader::~HistoryReader() = default;
HistoryReader::HistoryReader(HistoryReader&&) noexcept = default;
HistoryReader& HistoryReader::operator=(HistoryReader&&) noexcept = default;

std::string BadLine::text() const
{
    const std::string line = "line " + std::to_string(number) + ": ";
    switch (fault) {
    case Fault::NotJson: return line + "not a valid JSON object (the line was edited or damaged)";
    case Fault::NotARecord: return line + "not a run history record (" + reason + ")";
    case Fault::ChainBroken:
        return number == 1 ? line + "its prev is not that of a first line (lines were removed before it)"
                           : line + "its prev is not the SHA-256 of line " + std::to_string(number - 1) + " (line "
                + std::to_string(number - 1) + " was edited, or lines were removed or moved here)";
    case Fault::Torn: return line + "torn: a write was cut short (a power loss); the history goes on past it";
    }
    return line;
}

std::optional<std::string> HistoryReader::readFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? std::nullopt : std::optional<std::string>(std::strerror(errno));
    // The file as it stands now; what is appended meanwhile waits for the
    // next call. Each chunk is read straight behind the bytes not yet taken.
    struct stat status {};
    std::optional<std::string> error;
    if (::fstat(fd, &status) != 0)
        error = std::strerror(errno);
    else
        reserveIndexFor(std::uint64_t(status.st_size) - std::min(fileOffset_, std::uint64_t(status.st_size)));
    while (!error && fileOffset_ < std::uint64_t(status.st_size)) {
        const std::size_t kept = buffer_.size();
        const std::size_t wanted = std::size_t(std::min<std::uint64_t>(READ_CHUNK, std::uint64_t(status.st_size) - fileOffset_));
        buffer_.reserve(kept + wanted + simdjson::SIMDJSON_PADDING);
        buffer_.resize(kept + wanted);
        const ssize_t n = ::pread(fd, buffer_.data() + kept, wanted, off_t(fileOffset_));
        buffer_.resize(kept + std::size_t(std::max<ssize_t>(n, 0)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            error = std::strerror(errno);
        if (n <= 0)
            break;
        fileOffset_ += std::uint64_t(n);
        takeLines(kept);
    }
    ::close(fd);
    followAllBatches();
    return error;
}

void HistoryReader::feed(std::string_view bytes)
{
    const std::size_t kept = buffer_.size();
    buffer_.append(bytes);
    takeLines(kept);
    followAllBatches();
}

void HistoryReader::finish()
{
    // A last line without its line end is never taken: it is a cut write
    // when it looks like the start of a record.
    if (!buffer_.empty())
        unchained_.push_back({++lines_, {}, looksTorn(buffer_)});
    buffer_.clear();
    // Lines that are not JSON at the very end: cut writes when each looks so.
    settleUnchained(true, {});
}

// Starts reading the whole lines in the buffer as a batch, once the bytes
// from `added` on end one; follows the oldest batch first when as many as
// are read side by side are under way.
void HistoryReader::takeLines(std::size_t added)
{
    if (buffer_.find('\n', added) == std::string::npos)
        return;
    if (readers_ && batches_.size() == readers_->batchesAtOnce())
        followOldestBatch();
    if (spareBatches_.empty())
        spareBatches_.push_back(std::make_unique<LineBatch>());
    LineBatch& batch = *spareBatches_.back();
    batches_.push_back(std::move(spareBatches_.back()));
    spareBatches_.pop_back();
    if (batch.take(buffer_) < BYTES_FOR_A_THREAD) {
        batch.read();
        return;
    }
    if (!readers_)
        readers_ = std::make_unique<LineBatchReaders>();
    readers_->queue(batch);
}

void HistoryReader::followOldestBatch()
{
    LineBatch& batch = *batches_.front();
    if (readers_)
        readers_->waitFor(batch);
    for (std::size_t i = 0; i < batch.lines; ++i)
        follow(batch.readings[i]);
    spareBatches_.push_back(std::move(batches_.front()));
    batches_.pop_front();
}

void HistoryReader::followAllBatches()
{
    while (!batches_.empty())
        followOldestBatch();
}

// The lines that were not JSON since the last JSON line are told: cut
// writes when each looks like a cut record and the chain passed over them;
// else damage, and the jobs of the lines on both sides are damaged.
void HistoryReader::settleUnchained(bool chained, const std::vector<std::size_t>& jobsAfter)
{
    if (unchained_.empty())
        return;
    const bool torn = chained && std::all_of(unchained_.begin(), unchained_.end(), [](const Unchained& line) {
        return line.looksTorn;
    });
    for (const Unchained& line : unchained_)
        badLines_.push_back({line.number, torn ? BadLine::Fault::Torn : BadLine::Fault::NotJson, {}});
    if (!torn) {
        markDamaged(lastJobs_);
        markDamaged(jobsAfter);
    }
    unchained_.clear();
}

void HistoryReader::follow(LineReading& line)
{
    const std::int64_t number = ++lines_;
    if (!line.json) {
        unchained_.push_back({number, line.hash, line.looksTorn});
        return;
    }
    // The jobs the line names: they are damaged with it, or it is theirs.
    lineJobs_.clear();
    if (!line.job.empty())
        lineJobs_.push_back(jobIndexFor(line.job));
    for (const std::string& id : line.moreJobs)
        lineJobs_.push_back(jobIndexFor(id));
    // A line chains to the last JSON line; after lines that are not JSON, to
    // the last of them (it was whole, only not JSON), or past them to one
    // before it: a writer that finds a cut last line ends it and chains to
    // the last whole line, which after two cuts in a row is the first cut.
    const auto prevIs = [&](const std::string& hash) { return line.hasPrev && line.prev == hash; };
    const bool toLast = prevIs(lastHash_);
    const bool pastCut = !unchained_.empty() && std::any_of(unchained_.begin(), unchained_.end() - 1,
                                                            [&](const Unchained& u) { return prevIs(u.hash); });
    const bool toUnchained = !unchained_.empty() && prevIs(unchained_.back().hash);
    settleUnchained(toLast || pastCut, lineJobs_);
    if (!toLast && !pastCut && !toUnchained) {
        badLines_.push_back({number, BadLine::Fault::ChainBroken, {}});
        markDamaged(lastJobs_);
        markDamaged(lineJobs_);
    } else if (!line.isRecord) {
        badLines_.push_back({number, BadLine::Fault::NotARecord, std::move(line.fault)});
        markDamaged(lineJobs_);
    } else {
        apply(line.record, lineJobs_.front(), number);
    }
    // A line that is no record and names no job damages the jobs of the
    // lines around it.
    if (damageNextJob_)
        markDamaged(lineJobs_);
    damageNextJob_ = lineJobs_.empty() && !line.isRecord;
    if (damageNextJob_)
        markDamaged(lastJobs_);
    lastHash_.swap(line.hash);
    lastJobs_.swap(lineJobs_);
}

void HistoryReader::apply(HistoryRecord& record, std::size_t jobIndex, std::int64_t number)
{
    JobSummary& job = jobs_[jobIndex];
    const std::int64_t timeMs = millisecondsOf(record.time);
    const auto refuse = [&](std::string reason) {
        badLines_.push_back({number, BadLine::Fault::NotARecord, std::move(reason)});
        job.damaged = true;
    };
    if (auto* start = std::get_if<JobStart>(&record.body)) {
        if (job.hasStart)
            return refuse("a second start line of job " + job.job);
        job.hasStart = true;
        job.startMs = timeMs;
        job.start = shared(std::move(*start));
        job.sequence = sequenceOf(*job.start);
    } else if (auto* end = std::get_if<JobEnd>(&record.body)) {
        if (job.outcome)
            return refuse("a second end line of job " + job.job);
        job.outcome = std::move(end->outcome);
        job.dispensed = end->dispensed;
        job.endMs = timeMs;
        job.eventsBeforeEnd = std::uint32_t(job.events.size());
    } else {
        if (std::holds_alternative<JobStep>(record.body) && job.hasStart && !job.start->isSequence())
            return refuse("a sequence line of job " + job.job + ", which is no sequence");
        addEvents(record.body, timeMs, job.events);
    }
    job.latestLineMs = std::max(job.latestLineMs, timeMs);
    // A sequence goes on while its steps do.
    if (job.sequence) {
        JobSummary& sequence = jobs_[*job.sequence];
        sequence.latestLineMs = std::max(sequence.latestLineMs, timeMs);
    }
    letGoOfEventsIfEnded(job);
    settled_ = false;
}

// A dose step's run belongs to the sequence it names once that sequence has
// started; else it stands alone.
std::optional<std::uint32_t> HistoryReader::sequenceOf(const JobStart& start) const
{
    if (!start.inSequence)
        return std::nullopt;
    const auto at = jobIndex(start.inSequence->sequence);
    if (!at || !jobs_[*at].hasStart || !jobs_[*at].start->isSequence())
        return std::nullopt;
    return std::uint32_t(*at);
}

void HistoryReader::markDamaged(const std::vector<std::size_t>& jobs)
{
    for (const std::size_t job : jobs)
        jobs_[job].damaged = true;
    settled_ = false;
}

// Of the fields that tell starts apart most; equal starts are then compared whole.
std::size_t HistoryReader::StartHash::hash(const JobStart& start)
{
    std::size_t hash = std::hash<std::string_view>{}(start.programPath ? std::string_view(*start.programPath) : "");
    const auto mix = [&](std::string_view text) { hash = hash * 31 + std::hash<std::string_view>{}(text); };
    mix(start.user);
    mix(start.values[0].flowRate);
    mix(start.values[1].flowRate);
    return hash;
}

// Jobs whose starts are equal, field by field, share one: a history runs the
// same programs again and again, and a start is most of a job's memory.
std::shared_ptr<const JobStart> HistoryReader::shared(JobStart&& start)
{
    if (const auto found = starts_.find(start); found != starts_.end())
        return *found;
    return *starts_.insert(std::make_shared<const JobStart>(std::move(start))).first;
}

// Only a job without an end takes its bounds from its events; a reader of
// summaries keeps no others, which spares it most of a large history's memory.
void HistoryReader::letGoOfEventsIfEnded(JobSummary& job) const
{
    if (detail_ == JobDetail::Summary && job.outcome)
        job.events = std::vector<JobEvent>();
}

// A job takes a kilobyte or more of a history (its start line alone): the
// index is made large enough for the bytes at once, not grown job by job.
void HistoryReader::reserveIndexFor(std::uint64_t bytes)
{
    index_.reserve(index_.size() + std::size_t(bytes / 1024));
}

std::size_t HistoryReader::jobIndexFor(const std::string& id)
{
    // A job's lines mostly follow one another.
    if (!lastJobs_.empty() && jobs_[lastJobs_.front()].job == id)
        return lastJobs_.front();
    if (const auto found = index_.find(id); found != index_.end())
        return found->second;
    JobSummary& job = jobs_.emplace_back();
    job.job = id;
    index_.emplace(job.job, jobs_.size() - 1);
    return jobs_.size() - 1;
}

void HistoryReader::settle()
{
    if (settled_)
        return;
    for (JobSummary& job : jobs_) {
        if (!job.interrupted())
            continue;
        if (!job.hasStart)
            job.damaged = true;
        for (Channel channel : {Channel::A, Channel::B})
            job.dispensed[channelIndex(channel)] = lowerBound(job, channel);
    }
    // An interrupted sequence dispensed at least what its steps did.
    for (const JobSummary& step : jobs_) {
        if (!step.sequence || !jobs_[*step.sequence].interrupted())
            continue;
        for (std::size_t c = 0; c < step.dispensed.size(); ++c)
            if (step.dispensed[c])
                addTo(jobs_[*step.sequence].dispensed[c], *step.dispensed[c]);
    }
    settled_ = true;
}

std::optional<BadLine> HistoryReader::firstDamage() const
{
    for (const BadLine& line : badLines_)
        if (line.isDamage())
            return line;
    return std::nullopt;
}

const std::deque<JobSummary>& HistoryReader::jobs()
{
    settle();
    return jobs_;
}

std::optional<std::size_t> HistoryReader::jobIndex(std::string_view id) const
{
    const auto found = index_.find(id);
    return found == index_.end() ? std::nullopt : std::optional(found->second);
}

const JobSummary* HistoryReader::findJob(std::string_view idOrPrefix)
{
    settle();
    if (const auto at = jobIndex(idOrPrefix))
        return &jobs_[*at];
    const JobSummary* found = nullptr;
    for (const JobSummary& job : jobs_) {
        if (!job.job.starts_with(idOrPrefix))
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
