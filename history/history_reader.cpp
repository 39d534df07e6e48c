#include "history_reader.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "iso_time.h"
#include "json_text.h"
#include "sha256_hex.h"

namespace {

constexpr std::size_t READ_CHUNK = 1 << 20;

std::optional<Channel> channelOf(const std::optional<std::string>& name)
{
    if (name == "A")
        return Channel::A;
    if (name == "B")
        return Channel::B;
    return std::nullopt;
}

const char* channelName(Channel channel)
{
    return channel == Channel::A ? "A" : "B";
}

bool isHexHash(const std::string& text)
{
    return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

std::string path(const char* group, Channel channel, const char* field)
{
    return std::string(group) + "." + channelName(channel) + "." + field;
}

PumpChannelSettings readValues(const JsonFields& fields, Channel channel)
{
    const auto text = [&](const char* field) { return fields.text(path("values", channel, field)).value_or(""); };
    PumpChannelSettings settings;
    settings.syringeVolume = text("syringeVolume");
    settings.syringeDiameter = text("syringeDiameter");
    settings.flowRate = text("flowRate");
    settings.flowUnit = text("flowUnit");
    settings.targetMode = text("targetMode");
    settings.targetValue = text("targetValue");
    settings.targetUnit = text("targetUnit");
    settings.selected = int(fields.number(path("values", channel, "selected")).value_or(0));
    return settings;
}

RunPlan readPlan(const JsonFields& fields, Channel channel)
{
    const auto number = [&](const char* field) { return fields.number(path("plans", channel, field)).value_or(0); };
    RunPlan plan;
    plan.timerCount = number("timerCount");
    plan.prescaler = std::int32_t(number("prescaler"));
    const double duration = number("durationSeconds");
    plan.durationSeconds = duration >= 0 && duration <= 4294967295.0 ? std::uint32_t(duration) : 0;
    return plan;
}

JobStart readStart(const JsonFields& fields)
{
    JobStart start;
    start.source = fields.text("source").value_or("");
    start.kind = fields.text("kind").value_or("");
    start.version = fields.text("version").value_or("");
    start.user = fields.text("user").value_or("");
    start.host = fields.text("host").value_or("");
    start.port = fields.text("port").value_or("");
    start.programPath = fields.text("program");
    start.programSha256 = fields.text("programSha256");
    start.changedSinceLoad = fields.flag("changedSinceLoad").value_or(false);
    for (Channel channel : {Channel::A, Channel::B})
        start.values[channelIndex(channel)] = readValues(fields, channel);
    if (fields.find("plans.A.timerCount") || fields.find("plans.B.timerCount"))
        start.plans = std::array<RunPlan, 2>{readPlan(fields, Channel::A), readPlan(fields, Channel::B)};
    return start;
}

std::optional<DispensedDose> readDose(const JsonFields& fields, Channel channel)
{
    const auto volume = fields.number(path("dispensed", channel, "volumeUl"));
    if (!volume)
        return std::nullopt;
    DispensedDose dose;
    dose.microlitres = *volume;
    dose.milliseconds = std::int64_t(fields.number(path("dispensed", channel, "movedMilliseconds")).value_or(0));
    dose.lowerBound = fields.flag(path("dispensed", channel, "lowerBound")).value_or(true);
    return dose;
}

// An interrupted run's channel moved from its start at least until the first
// status it showed after that (its end, or the report of a failure), or else
// until the job's last line.
std::optional<DispensedDose> lowerBound(const JobSummary& job, Channel channel)
{
    if (!job.hasStart || !job.start.plans || job.start.values[channelIndex(channel)].selected != 1)
        return std::nullopt;
    const auto span = motionSpan(job, channel);
    const std::int64_t moved = span ? span->toMs.value_or(job.lastMs) - span->fromMs : 0;
    return dispensedDose(job.start.values[channelIndex(channel)], (*job.start.plans)[channelIndex(channel)], moved,
                         true);
}

// A write cut short leaves the start of a record: a prefix of `{"job":"` or
// more than it.
bool looksTorn(std::string_view line)
{
    constexpr std::string_view RECORD_START = R"({"job":")";
    return !line.empty()
        && (line.starts_with(RECORD_START) || RECORD_START.starts_with(line));
}

} // namespace

HistoryReader::HistoryReader() : fields_(std::make_unique<JsonFields>()) {}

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

std::optional<std::string> HistoryReader::readFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? std::nullopt : std::optional<std::string>(std::strerror(errno));
    std::string buffer(READ_CHUNK, '\0');
    std::optional<std::string> error;
    for (;;) {
        const ssize_t n = ::pread(fd, buffer.data(), buffer.size(), off_t(fileOffset_));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            error = std::strerror(errno);
        if (n <= 0)
            break;
        fileOffset_ += std::uint64_t(n);
        feed(std::string_view(buffer.data(), std::size_t(n)));
    }
    ::close(fd);
    return error;
}

void HistoryReader::feed(std::string_view bytes)
{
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
    pending_.append(bytes.substr(from));
}

void HistoryReader::finish()
{
    if (pending_.empty())
        return;
    badLines_.push_back({++lines_, looksTorn(pending_) ? BadLine::Fault::Torn : BadLine::Fault::NotJson});
    pending_.clear();
}

void HistoryReader::takeLine(std::string_view line)
{
    const std::int64_t number = ++lines_;
    std::string hash = sha256Hex(line);
    JsonFields& fields = *fields_;
    const bool json = fields.parse(line);
    const auto prev = json ? fields.text("prev") : std::nullopt;
    // A line after one that is not JSON may chain past it, as a writer does
    // after a cut write.
    const bool chainsPast = !lastWasValidJson_ && prev == beforeLastHash_;
    if (!json) {
        badLines_.push_back({number, BadLine::Fault::NotJson});
    } else if (prev != lastHash_ && !chainsPast) {
        badLines_.push_back({number, BadLine::Fault::ChainBroken});
        if (lastJob_)
            jobFor(*lastJob_).damaged = true;
        if (const auto job = fields.text("job"))
            jobFor(*job).damaged = true;
    } else {
        if (prev != lastHash_ && lastLooksTorn_)
            badLines_.back().fault = BadLine::Fault::Torn;
        if (!applyRecord(fields))
            badLines_.push_back({number, BadLine::Fault::NotARecord});
    }
    lastWasValidJson_ = json;
    lastLooksTorn_ = !json && looksTorn(line);
    beforeLastHash_ = std::move(lastHash_);
    lastHash_ = std::move(hash);
}

bool HistoryReader::applyRecord(const JsonFields& fields)
{
    const auto job = fields.text("job");
    const auto type = fields.text("type");
    const auto time = fields.text("time");
    const auto prev = fields.text("prev");
    const auto timeMs = time ? parseIsoUtcTime(*time) : std::nullopt;
    if (!job || job->empty() || !type || !timeMs || !prev || !isHexHash(*prev))
        return false;
    const auto channel = channelOf(fields.text("channel"));
    JobEvent event{*timeMs, JobEvent::Kind::Status, channel, {}};
    if (*type == "status" && channel && fields.text("status")) {
        event.text = *fields.text("status");
    } else if (*type == "status" && channel && fields.text("clock") == "started") {
        event.kind = JobEvent::Kind::Moving;
    } else if (*type == "message" && fields.text("text")) {
        event.kind = JobEvent::Kind::Message;
        event.channel.reset();
        event.text = *fields.text("text");
    } else if (*type == "start" && fields.text("source") && fields.text("kind")) {
        JobSummary& summary = jobFor(*job);
        summary.hasStart = true;
        summary.startMs = *timeMs;
        summary.start = readStart(fields);
        summary.lastMs = std::max(summary.lastMs, *timeMs);
        lastJob_ = *job;
        settled_ = false;
        return true;
    } else if (*type == "end" && fields.text("outcome")) {
        JobSummary& summary = jobFor(*job);
        summary.outcome = *fields.text("outcome");
        for (Channel c : {Channel::A, Channel::B})
            summary.dispensed[channelIndex(c)] = readDose(fields, c);
        summary.lastMs = *timeMs;
        lastJob_ = *job;
        return true;
    } else {
        return false;
    }
    JobSummary& summary = jobFor(*job);
    summary.events.push_back(std::move(event));
    if (!summary.outcome)
        summary.lastMs = std::max(summary.lastMs, *timeMs);
    lastJob_ = *job;
    settled_ = false;
    return true;
}

JobSummary& HistoryReader::jobFor(const std::string& id)
{
    // A job's lines mostly follow each other.
    if (lastJobIndex_ < jobs_.size() && jobs_[lastJobIndex_].job == id)
        return jobs_[lastJobIndex_];
    const auto [at, added] = jobIndex_.try_emplace(id, jobs_.size());
    if (added) {
        jobs_.emplace_back();
        jobs_.back().job = id;
    }
    lastJobIndex_ = at->second;
    return jobs_[at->second];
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

const JobSummary* HistoryReader::findJob(std::string_view idOrPrefix)
{
    settle();
    if (const auto at = jobIndex_.find(std::string(idOrPrefix)); at != jobIndex_.end())
        return &jobs_[at->second];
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
