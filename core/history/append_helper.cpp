/*
 * Runs a separate helper process that appends history records for the program, talking over a Unix
 * socket pair. start spawns the helper with one socket end as both its standard input and output;
 * append sends a length-prefixed record and waits for a one-line answer, so records are written
 * one at a time and in order. serveAppends is the loop the helper runs, and the destructor closes
 * the socket and then waits for the helper to end.
 */
#include "append_helper.h"

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <vector>

#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

bool sendAll(int fd, const std::string& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL makes a send to a helper that has ended fail instead of raising SIGPIPE in
        // the program.
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        // A send of zero bytes counts as failure so the loop cannot spin.
        if (n <= 0)
            return false;
        sent += std::size_t(n);
    }
    return true;
}

// Reads up to and without the next line end; false at the end of the input.
bool readLine(int fd, std::string& line)
{
    line.clear();
    for (char c;;) {
        // One byte at a time, so nothing past the line end is taken from the socket and the record
        // bytes stay for readExactly.
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        if (c == '\n')
            return true;
        line += c;
    }
}

bool readExactly(int fd, std::string& bytes, std::size_t length)
{
    bytes.resize(length);
    std::size_t got = 0;
    while (got < length) {
        const ssize_t n = ::read(fd, bytes.data() + got, length - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        got += std::size_t(n);
    }
    return true;
}

} // namespace

std::optional<AppendHelper> AppendHelper::start(const std::string& program, const std::string& path)
{
    int sockets[2];
    // SOCK_CLOEXEC keeps both ends out of the helper except the copies the dup2 actions place on
    // its standard input and output, which lose that flag.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, sockets[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, sockets[1], STDOUT_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A session of its own: a Ctrl-C or a hang-up for the program's terminal
    // does not reach the helper.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    std::vector<std::string> args{program, "--append-to", path};
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(sockets[1]);
    if (failed != 0) {
        ::close(sockets[0]);
        return std::nullopt;
    }
    return AppendHelper(sockets[0], pid);
}

AppendHelper::AppendHelper(AppendHelper&& other) noexcept : socket_(other.socket_), pid_(other.pid_)
{
    other.socket_ = -1;
    other.pid_ = -1;
}

AppendHelper::~AppendHelper()
{
    if (socket_ >= 0)
        ::close(socket_);  // the helper writes what it has, then ends
    // pid_ is positive only for a started helper, not a moved-from one; the wait, retried on
    // EINTR, holds the destructor until the helper has written its records and ended.
    if (pid_ > 0)
        while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
}

std::optional<std::optional<HistoryWriteError>> AppendHelper::append(const std::string& recordText)
{
    std::string answer;
    // A failed send, or a socket closed before a full answer line, means the helper is gone.
    if (!sendAll(socket_, std::to_string(recordText.size()) + "\n" + recordText) || !readLine(socket_, answer))
        return std::nullopt;
    if (answer == "ok")
        return std::optional<HistoryWriteError>();
    const std::size_t first = answer.find('\t');
    // "error\t/d/h.jsonl\tNo space left on device" gives path "/d/h.jsonl" and the rest as reason,
    // which may itself hold tabs; any other answer is taken as a helper gone.
    const std::size_t second = answer.find('\t', first == std::string::npos ? 0 : first + 1);
    if (!answer.starts_with("error\t") || second == std::string::npos)
        return std::nullopt;
    return std::optional<HistoryWriteError>(
        HistoryWriteError{answer.substr(first + 1, second - first - 1), answer.substr(second + 1)});
}

void serveAppends(int in, int out, const std::string& path)
{
    std::string header;
    std::string record;
    while (readLine(in, header)) {
        std::size_t length = 0;
        // The header must be all digits: "12" is read, while "12 " or an empty line ends the loop.
        const auto parsed = std::from_chars(header.data(), header.data() + header.size(), length);
        if (parsed.ec != std::errc() || parsed.ptr != header.data() + header.size())
            return;
        if (!readExactly(in, record, length))
            return;  // the program ended while it sent this record
        const auto error = appendHistoryRecord(path, record);
        // Each record is answered before the next header is read, matching append's send-then-wait
        // order.
        if (!sendAll(out, error ? "error\t" + error->path + "\t" + error->reason + "\n" : "ok\n"))
            return;
    }
}

std::string helperBesideThisProgram()
{
    std::error_code ignored;
    // When the link cannot be read the path is empty, so the result is the relative
    // "pump-history".
    return (std::filesystem::read_symlink("/proc/self/exe", ignored).parent_path() / "pump-history").string();
}
