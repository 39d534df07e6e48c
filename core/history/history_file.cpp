/*
 * Appends records to a hash-chained JSON Lines history file: each line ends with a "prev" member
 * holding the SHA-256 hex of the previous whole line, or NO_PREVIOUS_LINE when there is none.
 * appendHistoryRecord makes missing folders, opens the file for appending, takes an exclusive
 * flock, reads the last whole line, checks the size limit and reserves disk space, writes the
 * line, releases the lock and syncs the data. Bytes left without a line end get one first so the
 * new record starts its own line; each failure returns the path and the errno text.
 */
#include "history_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "sha256_hex.h"

namespace {

constexpr const char* FOLDER = "Dode Dezezivo Zoru";
constexpr std::size_t TAIL_CHUNK = 4096;

std::string homeFolder()
{
    // HOME is used only when set and not empty; otherwise the password entry's folder, and "/" as
    // a last resort.
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* entry = getpwuid(getuid()))
        return entry->pw_dir;
    return "/";
}

HistoryWriteError systemError(const std::string& path)
{
    return {path, std::strerror(errno)};
}

// Makes each missing folder of the path with mode 0700.
bool makeFolders(const std::string& folder)
{
    std::size_t at = 0;
    while (at != std::string::npos) {
        // Searching from at + 1 skips a leading slash: "/a/b" makes "/a", then "/a/b" once find
        // gives npos and substr takes the whole path.
        at = folder.find('/', at + 1);
        const std::string part = folder.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    struct stat info {};
    // EEXIST also passes for a file that is not a folder, so the last folder is checked with stat,
    // and ENOTDIR is set for systemError when it is not one.
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) ? true : (errno = ENOTDIR, false);
}

// The file's last whole line (without its line end) and whether bytes without a
// line end follow it. Reads back from the end in chunks.
struct Tail {
    std::string lastLine;
    bool hasLastLine = false;
    bool torn = false;
};

bool readTail(int fd, off_t size, Tail& tail)
{
    std::string buffer;  // the bytes from `from` to the end of the file
    off_t from = size;
    const auto countNewlines = [&] { return std::count(buffer.begin(), buffer.end(), '\n'); };
    while (from > 0) {
        // Reads backwards in chunks of at most 4096 bytes, each prepended, until two line ends are
        // held or the file's start is reached.
        const off_t chunk = std::min<off_t>(from, TAIL_CHUNK);
        std::string bytes(std::size_t(chunk), '\0');
        if (::pread(fd, bytes.data(), bytes.size(), from - chunk) != chunk)
            return false;
        from -= chunk;
        buffer.insert(0, bytes);
        // The last line end and the one before it bound the last whole line.
        if (countNewlines() >= 2)
            break;
    }
    const std::size_t end = buffer.rfind('\n');
    if (end == std::string::npos) {
        // No line end at all: any bytes are a fragment and there is no whole line to hash.
        tail.torn = !buffer.empty();
        return true;
    }
    tail.torn = end + 1 != buffer.size();
    // Example: buffer "a\nbc\nde" has end 4 and before 1, so lastLine is "bc" and torn is true.
    const std::size_t before = end == 0 ? std::string::npos : buffer.rfind('\n', end - 1);
    const std::size_t begin = before == std::string::npos ? 0 : before + 1;
    tail.lastLine = buffer.substr(begin, end - begin);
    tail.hasLastLine = true;
    return true;
}

// Whether the file may grow by this much: the process's file-size limit, then
// the disk, reserved ahead so that the write cannot stop halfway.
bool roomFor(int fd, off_t size, std::size_t length)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
        && rlim_t(size) + length > limit.rlim_cur) {
        errno = EFBIG;
        return false;
    }
    // FALLOC_FL_KEEP_SIZE reserves blocks without changing the size, so O_APPEND still writes at
    // the current end; filesystems without fallocate are let through.
    if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, size, off_t(length)) != 0 && errno != EOPNOTSUPP && errno != ENOSYS)
        return false;
    return true;
}

bool writeAll(int fd, const std::string& text)
{
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write of zero bytes is given EIO so that systemError has a reason to show.
            if (n == 0)
                errno = EIO;
            return false;
        }
        written += std::size_t(n);
    }
    return true;
}

class LockedFile {
public:
    explicit LockedFile(int fd) : fd_(fd) {}
    ~LockedFile()
    {
        if (locked_)
            ::flock(fd_, LOCK_UN);
        ::close(fd_);
    }
    bool lock()
    {
        while (::flock(fd_, LOCK_EX) != 0)
            if (errno != EINTR)
                return false;
        locked_ = true;
        return true;
    }
    void unlock()
    {
        ::flock(fd_, LOCK_UN);
        locked_ = false;
    }

private:
    int fd_;
    bool locked_ = false;
};

} // namespace

std::string defaultHistoryPath()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    // XDG_DATA_HOME is used only when it is an absolute path; otherwise ~/.local/share.
    const std::string base = data && data[0] == '/' ? data : homeFolder() + "/.local/share";
    return base + "/" + FOLDER + "/history.jsonl";
}

std::string HistoryWriteError::text() const
{
    return "Could not write the run history\n" + path + "\n" + reason;
}

std::string historyLine(const std::string& recordText, const std::string& prevHash)
{
    // recordText is an object without its closing brace: "{\"a\":1" and hash H give
    // {"a":1,"prev":"H"}.
    return recordText + ",\"prev\":\"" + prevHash + "\"}";
}

std::optional<HistoryWriteError> appendHistoryRecord(const std::string& path, const std::string& recordText)
{
    const std::string folder = std::filesystem::path(path).parent_path().string();
    if (!folder.empty() && !makeFolders(folder))
        return systemError(folder);
    const int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return systemError(path);
    LockedFile file(fd);
    if (!file.lock())
        return systemError(path);
    struct stat info {};
    Tail tail;
    if (::fstat(fd, &info) != 0 || !readTail(fd, info.st_size, tail))
        return systemError(path);
    // The fragment stays in the file and is not hashed; the chain continues from the last whole
    // line.
    std::string line = tail.torn ? "\n" : "";
    line += historyLine(recordText, tail.hasLastLine ? sha256Hex(tail.lastLine) : NO_PREVIOUS_LINE);
    line += '\n';
    if (!roomFor(fd, info.st_size, line.size()) || !writeAll(fd, line))
        return systemError(path);
    // Unlocked before the sync so that other writers do not wait on the disk; the destructor still
    // closes the descriptor.
    file.unlock();
    // EINVAL, given for a file that cannot be synced, is not taken as a failure.
    if (::fdatasync(fd) != 0 && errno != EINVAL)
        return systemError(path);
    return std::nullopt;
}
