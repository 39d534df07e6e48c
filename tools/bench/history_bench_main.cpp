// pump-bench-history: the run history at scale. Generates a history of 100,000
// jobs, measures the floor (reading the file and the SHA-256 of every line,
// nothing parsed), times `pump-history list`, `list --json`, `verify` and
// `export --csv` on it as a user runs them, as ratios to that floor, with the
// peak memory of each, and measures what queuing one history line costs the
// thread that queues it (a job's thread). Prints the figures; exits 0
// whatever they are.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "history_file.h"
#include "sync_to_disk.h"
#include "history_writer.h"
#include "job_history.h"
#include "sha256_hex.h"

extern char** environ;

namespace {

using namespace std::chrono;

constexpr int DEFAULT_JOBS = 100'000;
constexpr int REPETITIONS = 3;
constexpr int ENQUEUED_LINES = 20'000;

PumpChannelSettings channel(const std::string& seconds)
{
    return {"10ml", "14.5", "10", "ml/min", "Duration", seconds, "Second", "", 1};
}

// A job as the console writes it: its start, "Moving Forward", the start of
// motion and half a minute later that it still moves for each channel, its
// completion, the message and the end; every third job runs both channels.
void addJob(std::vector<HistoryRecord>& records, int index, system_clock::time_point at)
{
    const std::string job = newJobId();
    const bool both = index % 3 == 0;
    PumpChannelSettings b = channel("60");
    b.selected = both ? 1 : 0;
    JobStart start{.source = index % 2 ? "console" : "pump-run", .kind = "run", .version = "1.0.0",
                   .user = "lab" + std::to_string(index % 7), .host = "bench-host", .port = "/dev/ttyUSB0",
                   .programPath = "/home/lab/programs/sample-" + std::to_string(index % 50) + ".txt",
                   .programSha256 = std::string(64, 'c'), .changedSinceLoad = index % 5 == 0,
                   .values = {channel("60"), b}, .plans = std::array<RunPlan, 2>{RunPlan{1763, 1, 60}, RunPlan{1763, 1, 60}}};
    records.push_back({job, at, start});
    const std::vector<Channel> channels = both ? std::vector{Channel::A, Channel::B} : std::vector{Channel::A};
    for (Channel c : channels)
        records.push_back({job, at + 50ms, JobStatus{c, "Moving Forward"}});
    for (Channel c : channels)
        records.push_back({job, at + 60ms, JobMotion{c}});
    for (Channel c : channels)
        records.push_back({job, at + 30060ms, JobProgress{c}});
    for (Channel c : channels)
        records.push_back({job, at + 60060ms, JobStatus{c, "Program Completed"}});
    records.push_back({job, at + 60070ms, JobMessage{both ? "Program Completed" : "SyringePumpA Program Completed"}});
    const DispensedDose dose{60'000, 10002.4266, false};
    records.push_back({job, at + 60100ms, JobEnd{"completed", {dose, both ? std::optional(dose) : std::nullopt}}});
}

// Writes the history in one go, chained as the writer chains it. Its size in bytes.
std::uintmax_t generate(const std::string& path, int jobs)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    std::string prev = NO_PREVIOUS_LINE;
    const auto first = system_clock::now() - hours(24 * 365);
    for (int i = 0; i < jobs; ++i) {
        std::vector<HistoryRecord> records;
        addJob(records, i, first + minutes(5) * i);
        for (const HistoryRecord& record : records) {
            const std::string line = historyLine(recordText(record), prev);
            prev = sha256Hex(line);
            file << line << '\n';
        }
    }
    file.close();
    syncToDisk(path);
    return std::filesystem::file_size(path);
}

struct ProgramRun {
    double wallSeconds = 0;
    double cpuSeconds = 0;
    double peakMegabytes = 0;
    int status = -1;
};

ProgramRun runProgram(std::vector<std::string> args)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    ProgramRun run;
    const auto start = steady_clock::now();
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        run.wallSeconds = duration<double>(steady_clock::now() - start).count();
        run.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
            + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        run.peakMegabytes = double(usage.ru_maxrss) / 1024;
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The floor: the file read in chunks and the SHA-256 of each of its lines,
// on one thread, nothing parsed. The median of the repetitions, in seconds.
double floorSeconds(const std::string& path)
{
    std::vector<double> times;
    for (int i = 0; i < REPETITIONS; ++i) {
        const auto start = steady_clock::now();
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        std::string buffer;
        std::string chunk(4 << 20, '\0');
        std::string hash;
        std::size_t lines = 0;
        for (ssize_t n; (n = ::read(fd, chunk.data(), chunk.size())) > 0;) {
            buffer.append(chunk.data(), std::size_t(n));
            std::size_t from = 0;
            for (std::size_t end; (end = buffer.find('\n', from)) != std::string::npos; from = end + 1, ++lines)
                sha256Hex(std::string_view(buffer).substr(from, end - from), hash);
            buffer.erase(0, from);
        }
        ::close(fd);
        times.push_back(duration<double>(steady_clock::now() - start).count());
        if (lines == 0)
            std::printf("the floor read no lines\n");
    }
    return median(times);
}

struct Goal {
    double ratio = 0;       // at most this many floors
    double seconds = 0;     // and at most this long; 0: no such goal
    double megabytes = 0;   // peak memory at most this; 0: no such goal
};

void timeProgram(const char* name, double floor, Goal goal, std::vector<std::string> args)
{
    std::vector<double> wall;
    std::vector<double> cpu;
    std::vector<double> peak;
    int status = 0;
    for (int i = 0; i < REPETITIONS; ++i) {
        const ProgramRun run = runProgram(args);
        wall.push_back(run.wallSeconds);
        cpu.push_back(run.cpuSeconds);
        peak.push_back(run.peakMegabytes);
        status = std::max(status, run.status);
    }
    const double seconds = median(wall);
    const double ratio = seconds / floor;
    const double megabytes = *std::max_element(peak.begin(), peak.end());
    const bool met = ratio <= goal.ratio && (goal.seconds == 0 || seconds <= goal.seconds)
        && (goal.megabytes == 0 || megabytes <= goal.megabytes);
    char goalText[64];
    std::snprintf(goalText, sizeof goalText, "<= %.1fx%s%s", goal.ratio, goal.seconds > 0 ? ", <= 1 s" : "",
                  goal.megabytes > 0 ? ", <= 126 MB" : "");
    std::printf("%-26s %8.3f s %8.3f s %6.2fx %8.1f MB   %-28s %s%s\n", name, seconds, median(cpu), ratio, megabytes,
                goalText, met ? "met" : "MISSED", status == 0 ? "" : "  (exit status not 0)");
}

// What JobHistory::status costs the calling thread: the time, a copy of the
// text, the queue's lock and the writer's wake-up. The writer writes meanwhile.
void timeEnqueue(const std::string& folder)
{
    HistoryWriter writer(folder + "/enqueue.jsonl");
    JobStart start;
    start.source = "console";
    start.kind = "run";
    JobHistory job(writer, start);
    std::vector<double> micros;
    micros.reserve(ENQUEUED_LINES);
    for (int i = 0; i < ENQUEUED_LINES; ++i) {
        const auto start = steady_clock::now();
        job.status(i % 2 ? Channel::A : Channel::B, "Moving Forward");
        micros.push_back(duration<double, std::micro>(steady_clock::now() - start).count());
        if (i % 100 == 99)
            writer.flush();  // a job writes a few lines at a time, then waits on the pump
    }
    writer.flush();
    std::sort(micros.begin(), micros.end());
    const auto at = [&](double q) { return micros[std::size_t(q * double(micros.size() - 1))]; };
    std::printf("%-28s %8.2f us %7.2f us %7.2f us (p99 %.2f us) over %d lines\n", "queue one line (job thread)",
                at(0), at(0.5), at(1), at(0.99), ENQUEUED_LINES);
}

} // namespace

// pump-bench-history [--jobs N]: N jobs instead of 100,000.
int main(int argc, char** argv)
{
    const int jobs = argc > 2 && std::string(argv[1]) == "--jobs" ? std::atoi(argv[2]) : DEFAULT_JOBS;
    const std::string program = std::filesystem::path(argv[0]).parent_path() / "pump-history";
    char name[] = "/tmp/pump-bench-history-XXXXXX";
    const std::string folder = mkdtemp(name);
    const std::string path = folder + "/history.jsonl";
    const auto started = steady_clock::now();
    const std::uintmax_t bytes = generate(path, jobs);
    std::printf("history of %d jobs: %.1f MB, generated in %.1f s\n\n", jobs, double(bytes) / 1e6,
                duration<double>(steady_clock::now() - started).count());
    const double floor = floorSeconds(path);
    std::printf("floor: read and SHA-256 of every line  %.3f s (median of %d, one thread)\n\n", floor, REPETITIONS);
    std::printf("%-26s %10s %10s %7s %11s   %-20s\n", "", "median", "cpu", "/floor", "peak mem", "goal");
    timeProgram("pump-history list", floor, {.ratio = 1.5, .seconds = 1, .megabytes = 126}, {program, "--file", path, "list"});
    timeProgram("pump-history verify", floor, {.ratio = 1.3}, {program, "--file", path, "verify"});
    timeProgram("pump-history list --json", floor, {.ratio = 2}, {program, "--file", path, "list", "--json"});
    timeProgram("pump-history export --csv", floor, {.ratio = 2}, {program, "--file", path, "export", "--csv"});
    timeEnqueue(folder);
    std::filesystem::remove_all(folder);
    return 0;
}
