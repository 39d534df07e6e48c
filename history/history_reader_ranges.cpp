// Reading a history file, a large one in ranges side by side: each thread
// checks and gathers the lines of its range in a reader of its own, which
// starts from the chain state of the lines before the range; the readers are
// then joined in order. The result is the same as reading line by line.
#include "history_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "json_text.h"
#include "sha256_hex.h"

namespace {

constexpr std::size_t READ_CHUNK = 1 << 20;
constexpr std::size_t LOOK_CHUNK = 64 << 10;
constexpr unsigned MAX_THREADS = 4;

// Reads [from, to) whole; false when the file ends or fails before.
bool readAt(int fd, std::uint64_t from, std::uint64_t to, std::string& bytes)
{
    bytes.resize(to - from);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + done, bytes.size() - done, off_t(from + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

// The offset just after the first line end at or after `at`, before `end`.
std::optional<std::uint64_t> lineStartAfter(int fd, std::uint64_t at, std::uint64_t end)
{
    std::string bytes;
    for (std::uint64_t from = at; from < end; from += LOOK_CHUNK) {
        if (!readAt(fd, from, std::min(end, from + LOOK_CHUNK), bytes))
            return std::nullopt;
        if (const std::size_t newline = bytes.find('\n'); newline != std::string::npos)
            return from + newline + 1;
    }
    return std::nullopt;
}

} // namespace

// The chain state after the last two lines before `end` (a line's start), when
// both lie whole in [from, end).
std::optional<HistoryReader::ChainContext> HistoryReader::contextBefore(int fd, std::uint64_t from, std::uint64_t end)
{
    std::string bytes;
    for (std::uint64_t window = LOOK_CHUNK;; window *= 2) {
        const std::uint64_t start = end - std::min(window, end - from);
        if (!readAt(fd, start, end, bytes) || bytes.size() < 2)
            return std::nullopt;
        const std::size_t lastBegins = bytes.rfind('\n', bytes.size() - 2);
        const std::size_t beforeBegins =
            lastBegins == std::string::npos || lastBegins == 0 ? std::string::npos : bytes.rfind('\n', lastBegins - 1);
        if (beforeBegins != std::string::npos) {
            const std::string_view view(bytes);
            return contextAfter(view.substr(beforeBegins + 1, lastBegins - beforeBegins - 1),
                                view.substr(lastBegins + 1, bytes.size() - 1 - lastBegins - 1));
        }
        if (start == from)
            return std::nullopt;
    }
}

std::optional<std::string> HistoryReader::readFile(const std::string& path, HistoryReadOptions options)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? std::nullopt : std::optional<std::string>(std::strerror(errno));
    // The file as it stands now; what is appended meanwhile waits for the
    // next call.
    struct stat status {};
    std::optional<std::string> error;
    if (::fstat(fd, &status) != 0)
        error = std::strerror(errno);
    else if (std::uint64_t(status.st_size) > fileOffset_)
        error = readRanges(fd, splitIntoRanges(fd, std::uint64_t(status.st_size), options));
    ::close(fd);
    return error;
}

std::optional<std::string> HistoryReader::readNewest(const std::string& path, std::uint64_t bytes)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? std::nullopt : std::optional<std::string>(std::strerror(errno));
    struct stat status {};
    std::optional<std::string> error;
    if (::fstat(fd, &status) != 0) {
        error = std::strerror(errno);
    } else {
        const auto size = std::uint64_t(status.st_size);
        const std::uint64_t from = size > bytes ? size - bytes : 0;
        const auto start = from == 0 ? std::optional<std::uint64_t>(0) : lineStartAfter(fd, from, size);
        const auto context = start && *start > 0 ? contextBefore(fd, 0, *start) : std::nullopt;
        if (context)
            continueFrom(*context);
        if (start && (*start == 0 || context)) {
            fileOffset_ = *start;
            error = readRange(fd, Range{*start, size, std::nullopt});
        }
    }
    ::close(fd);
    return error;
}

// Feeds [from, to) or up to the file's end, whichever comes first.
std::optional<std::string> HistoryReader::readRange(int fd, const Range& range)
{
    std::string buffer(std::size_t(std::min<std::uint64_t>(READ_CHUNK, range.to - range.from)), '\0');
    for (std::uint64_t at = range.from; at < range.to;) {
        const std::size_t wanted = std::size_t(std::min<std::uint64_t>(buffer.size(), range.to - at));
        const ssize_t n = ::pread(fd, buffer.data(), wanted, off_t(at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::strerror(errno);
        if (n == 0)
            break;
        at += std::uint64_t(n);
        fileOffset_ += std::uint64_t(n);
        feed(std::string_view(buffer.data(), std::size_t(n)));
    }
    return std::nullopt;
}

// Ranges of whole lines from the file offset on. A range after the first
// begins just after a line end that has two whole lines before it in the range
// before: their hashes and the last one's form are the chain state it starts
// from.
std::vector<HistoryReader::Range> HistoryReader::splitIntoRanges(int fd, std::uint64_t size,
                                                                 HistoryReadOptions options) const
{
    unsigned threads = options.threads ? options.threads : std::max(1u, std::thread::hardware_concurrency());
    threads = std::min(threads, MAX_THREADS);
    const std::uint64_t step = std::max<std::uint64_t>({(size - fileOffset_) / threads, options.minRangeBytes, 1});
    std::vector<Range> ranges{{fileOffset_, size, std::nullopt}};
    std::uint64_t at = fileOffset_ + step;
    while (at < size && ranges.size() < threads) {
        const auto start = lineStartAfter(fd, at, size);
        if (!start || *start >= size)
            break;
        auto context = contextBefore(fd, ranges.back().from, *start);
        if (!context) {
            at = *start;  // too few lines before it yet: the next line end
            continue;
        }
        ranges.back().to = *start;
        ranges.push_back({*start, size, std::move(context)});
        at = *start + step;
    }
    return ranges;
}

// Reads the ranges side by side, then joins them in order. After a range that
// ended early (the file shrank), the next call reads on from there.
std::optional<std::string> HistoryReader::readRanges(int fd, const std::vector<Range>& ranges)
{
    expectJobsIn(ranges.back().to - ranges.front().from);
    std::vector<HistoryReader> later;
    for (std::size_t i = 1; i < ranges.size(); ++i)
        later.emplace_back(detail_);
    std::vector<std::optional<std::string>> errors(ranges.size());
    {
        std::vector<std::jthread> threads;
        for (std::size_t i = 1; i < ranges.size(); ++i) {
            later[i - 1].continueFrom(*ranges[i].context);
            later[i - 1].expectJobsIn(ranges[i].to - ranges[i].from);
            threads.emplace_back([&, i] { errors[i] = later[i - 1].readRange(fd, ranges[i]);  });
        }
        errors[0] = readRange(fd, ranges[0]);
    }
    for (std::size_t i = 1; i < ranges.size(); ++i) {
        if (errors[i - 1] || fileOffset_ != ranges[i].from)
            return errors[i - 1];
        absorb(std::move(later[i - 1]));
    }
    return errors.back();
}
