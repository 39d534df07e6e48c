// pump-bench-history-window: the Run history window on a generated history of
// 100,000 jobs. Prints how long a key typed into the window takes to show
// while the history is read, the time from start to the whole history in
// the table, the window's peak memory, and how long one line appended to the
// history takes to reach the table while the window watches. Prints the figures; exits 0
// whatever they are. Runs on $DISPLAY (scripts/bench.sh gives it a virtual
// screen), offscreen without one.
#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTableView>
#include <QTimer>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "history_file.h"
#include "sync_to_disk.h"
#include "history_record.h"
#include "history_window.h"
#include "sha256_hex.h"

namespace {

using namespace std::chrono;

constexpr int DEFAULT_JOBS = 100'000;
constexpr int APPENDED_LINES = 20;
constexpr int REPETITIONS = 5;

PumpChannelSettings channel()
{
    return {"10ml", "14.5", "10", "ml/min", "Duration", "60", "Second", "", 1};
}

HistoryRecord record(const std::string& job, system_clock::time_point at, auto body)
{
    return HistoryRecord{job, at, std::move(body)};
}

// Jobs as the console writes them (start, status, motion, still moving,
// completion, message, end), chained as the writer chains them, written in
// one go.
void generate(const std::string& path, int jobs)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    std::string prev = NO_PREVIOUS_LINE;
    const auto first = system_clock::now() - hours(24 * 365);
    const RunPlan plan{1763, 1, 60};
    for (int i = 0; i < jobs; ++i) {
        const std::string job = std::to_string(1'000'000 + i);
        const auto at = first + minutes(5) * i;
        JobStart start;
        start.source = i % 2 ? "console" : "pump-run";
        start.kind = "run";
        start.version = "1.0.0";
        start.user = "lab" + std::to_string(i % 7);
        start.host = "bench-host";
        start.port = "/dev/ttyUSB0";
        start.programPath = "/home/lab/programs/sample-" + std::to_string(i % 50) + ".txt";
        start.values = {channel(), PumpChannelSettings{}};
        start.plans = std::array<RunPlan, 2>{plan, RunPlan{}};
        JobEnd end;
        end.outcome = "completed";
        end.dispensed[0] = DispensedDose{60'000, 10002.4266, false};
        for (const HistoryRecord& line :
             {record(job, at, start), record(job, at + 50ms, JobStatus{Channel::A, "Moving Forward"}),
              record(job, at + 60ms, JobMotion{Channel::A}), record(job, at + 30060ms, JobProgress{Channel::A}),
              record(job, at + 60060ms, JobStatus{Channel::A, "Program Completed"}),
              record(job, at + 60070ms, JobMessage{"SyringePumpA Program Completed"}), record(job, at + 60100ms, end)}) {
            const std::string text = historyLine(recordText(line), prev);
            prev = sha256Hex(text);
            file << text << '\n';
        }
    }
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs the event loop until `done` holds (at most `limitMs`), looking every
// millisecond and sleeping in between.
template <typename Done> void waitFor(Done done, int limitMs)
{
    QElapsedTimer elapsed;
    elapsed.start();
    QEventLoop loop;
    QTimer look;
    look.setTimerType(Qt::PreciseTimer);
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done() || elapsed.elapsed() >= limitMs)
            loop.quit();
    });
    look.start(1);
    loop.exec();
}

double cpuMilliseconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
}

// Notes each paint of the table.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget* viewport) { viewport->installEventFilter(this); }
    bool painted = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

// The child's part: the window on the history, measured from main's start.
int measureWindow(int argc, char** argv, const std::string& path, steady_clock::time_point mainStart)
{
    QApplication app(argc, argv);
    HistoryWindow window(QString::fromStdString(path));
    PaintWatch watch(window.table()->viewport());
    PaintWatch typed(window.filterEdit());
    window.show();
    window.start();
    // While the history is read, a key typed into the filter every 20 ms:
    // from the event's post to the filter's repaint.
    std::vector<double> keyToPaint;
    while (window.loading()) {
        typed.painted = false;
        const auto sent = steady_clock::now();
        QCoreApplication::postEvent(window.filterEdit(),
                                    new QKeyEvent(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x")));
        waitFor([&] { return typed.painted; }, 10000);
        keyToPaint.push_back(duration<double, std::milli>(steady_clock::now() - sent).count());
        waitFor([] { return false; }, 20);
    }
    window.filterEdit()->clear();
    if (!keyToPaint.empty())
        std::printf("key -> repaint while reading %8.2f ms median, %.2f ms max over %zu keys\n", median(keyToPaint),
                    *std::max_element(keyToPaint.begin(), keyToPaint.end()), keyToPaint.size());
    watch.painted = false;
    window.table()->viewport()->update();
    waitFor([&] { return watch.painted && window.table()->model()->rowCount() > 0; }, 60000);
    const double whole = duration<double, std::milli>(steady_clock::now() - mainStart).count();
    std::printf("main to whole history shown  %8.1f ms  (%.1f ms CPU, %d rows)   goal <= 1000 ms: %s\n", whole,
                cpuMilliseconds(), window.table()->model()->rowCount(), whole <= 1000 ? "met" : "MISSED");

    std::vector<double> toTable;
    std::vector<double> writes;
    for (int i = 0; i < APPENDED_LINES; ++i) {
        const int rows = window.table()->model()->rowCount();
        JobStart start;
        start.source = "console";
        start.kind = "run";
        start.user = "bench";
        const auto before = steady_clock::now();
        appendHistoryRecord(path, recordText(HistoryRecord{"appended-" + std::to_string(getpid()) + "-" + std::to_string(i), system_clock::now(), start}));
        const auto written = steady_clock::now();
        watch.painted = false;
        waitFor([&] { return watch.painted && window.table()->model()->rowCount() > rows; }, 10000);
        toTable.push_back(duration<double, std::milli>(steady_clock::now() - written).count());
        writes.push_back(duration<double, std::milli>(written - before).count());
    }
    std::printf("one line: write to painted   %8.2f ms median, %.2f ms max over %d lines (the write itself: %.2f ms median)\n",
                median(toTable), *std::max_element(toTable.begin(), toTable.end()), APPENDED_LINES, median(writes));
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory (max RSS)        %8.1f MB\n", double(usage.ru_maxrss) / 1024);
    return 0;
}

double runSeconds(const std::vector<std::string>& args, bool quiet = true)
{
    std::fflush(stdout);
    const auto start = steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (const auto& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        if (quiet && !std::freopen("/dev/null", "w", stdout))
            _exit(127);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return duration<double>(steady_clock::now() - start).count();
}

} // namespace

// pump-bench-history-window [--jobs N]
// pump-bench-history-window --generate N FILE   (writes the history and exits)
int main(int argc, char** argv)
{
    const auto mainStart = steady_clock::now();
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc == 3 && std::string(argv[1]) == "--measure")
        return measureWindow(argc, argv, argv[2], mainStart);
    if (argc == 4 && std::string(argv[1]) == "--generate") {  // --generate N FILE: the history alone
        generate(argv[3], std::atoi(argv[2]));
        return 0;
    }
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const int jobs = argc > 2 && std::string(argv[1]) == "--jobs" ? std::atoi(argv[2]) : DEFAULT_JOBS;
    const std::filesystem::path folder = std::filesystem::path(argv[0]).parent_path();
    char name[] = "/tmp/pump-bench-history-window-XXXXXX";
    const std::string work = mkdtemp(name);
    const std::string path = work + "/history.jsonl";
    generate(path, jobs);
    syncToDisk(path);
    std::printf("Run history window, %d jobs (%.1f MB), on %s\n", jobs,
                double(std::filesystem::file_size(path)) / 1e6,
                std::getenv("QT_QPA_PLATFORM") ? "offscreen" : std::getenv("DISPLAY"));

    // Starting pump-history loads the same libraries the window needs.
    std::vector<double> loads;
    for (int i = 0; i < REPETITIONS; ++i)
        loads.push_back(runSeconds({(folder / "pump-history").string(), "--version"}) * 1000);
    std::printf("exec and load pump-history   %8.1f ms median of %d\n", median(loads), REPETITIONS);
    std::fflush(stdout);
    runSeconds({std::string(argv[0]), "--measure", path}, false);  // prints its own lines
    std::filesystem::remove_all(work);
    return 0;
}
