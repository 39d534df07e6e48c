// pump-bench: measures the real pump-console against the paced pump simulator
// on an X display (Xvfb) and prints one table. See bench/README.md.
//   pump-bench [--short | --full] [--repetitions N]
// Exits 0 whatever the figures; 1 only when the benchmark itself could not run.

#include "bench_table.h"
#include "child_process.h"
#include "help_or_version.h"
#include "console_session.h"
#include "monotonic.h"
#include "wire_log.h"
#include "x_display.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <unistd.h>

namespace {

// Nominal wire time of one transfer: 19 × 2 × 10 = 380 bits, and 380 × 1000 / 19200 ≈ 19.79 ms,
// the value the table's ratio rows divide by.
constexpr double WIRE_FLOOR_MS = 19 * 2 * 10 * 1000.0 / 19200;  // 19 exchanges, two 10-bit bytes each

// The defaults give the standard benchmark; parse overwrites fields per option, and every
// repetition uses the same plan.
struct Settings {
    int repetitions = 5;
    SessionPlan plan;
    double countdownSeconds = 300;
    double stallEvery = 30;
    double stallSeconds = 5;
};

// Options apply left to right, so later ones win: "--repetitions 3 --short" ends with 1
// repetition, "--short --repetitions 3" with 3, and "--short --full" keeps the short plan with a
// 1800 s countdown.
std::optional<Settings> parse(int argc, char** argv)
{
    Settings s;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--short") {
            s.repetitions = 1;
            s.plan = {.idleSeconds = 3, .eventRuns = 2, .stopRuns = 2, .longRunSeconds = 5,
                      .sequence = {.passes = 2, .lastSeconds = 5, .endWait = 3}};
            s.countdownSeconds = 20;
            s.stallEvery = 8;
        } else if (a == "--full") {
            s.countdownSeconds = 1800;
        } else if (a == "--repetitions" && i + 1 < argc) {
            // atoi gives 0 for text that is no number, and max lifts that or any negative count to
            // 1.
            s.repetitions = std::max(1, std::atoi(argv[++i]));
        } else {
            // Any unknown argument, and "--repetitions" with no value after it, makes the whole
            // command line invalid.
            return std::nullopt;
        }
    }
    return s;
}

// The countdown check runs beside the repetitions in a process of its own.
int startCountdown(const std::string& binDir, const Settings& s, const std::string& work)
{
    // O_CLOEXEC keeps this descriptor itself out of the child, which still gets the file as its
    // standard output through the dup2 action spawnChild adds.
    const int out = open((work + "/countdown.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // The helper gets QT_QPA_PLATFORM=offscreen, so it needs no X display; spawnChild drops any
    // inherited value of that variable first.
    const int pid = spawnChild({binDir + "/pump-bench-countdown", std::to_string(s.countdownSeconds),
                                  std::to_string(s.stallEvery), std::to_string(s.stallSeconds)},
                                 {"QT_QPA_PLATFORM=offscreen"}, work + "/countdown.log", out);
    close(out);
    return pid;
}

std::optional<double> countdownBehind(int pid, double seconds, const std::string& output)
{
    // An invalid pid, or a helper that had to be killed after its run length plus 60 s, gives no
    // figure at all.
    if (pid <= 0 || !endChild(pid, seconds + 60))
        return std::nullopt;
    FILE* f = std::fopen(output.c_str(), "r");
    double elapsed = 0;
    long long shown = 0, expected = 0, behind = 0;
    // The file must start with exactly this line and all four numbers must parse; a missing or
    // short file gives no figure, and only behind is used.
    const bool read = f && std::fscanf(f, "elapsed %lf shown %lld expected %lld behind %lld", &elapsed, &shown, &expected, &behind) == 4;
    if (f)
        std::fclose(f);
    return read ? std::optional<double>(double(behind)) : std::nullopt;
}

// One value per repetition from the picker; the list can be shorter than the runs, since figures a
// repetition could not take are dropped.
std::vector<double> each(const std::vector<SessionFigures>& runs, double (*pick)(const SessionFigures&))
{
    std::vector<double> values;
    for (const auto& r : runs)
        if (const double v = pick(r); !std::isnan(v) && v >= 0)
            values.push_back(v);
    return values;
}

// Each run's transfer over the wire time the simulator itself took in that run:
// its pacing with whatever the machine's noise added to it.
std::vector<double> ratios(const std::vector<double>& transfers, const std::vector<double>& floors)
{
    std::vector<double> r;
    // Transfers and floors are paired by index and the longer list's surplus is ignored; 22 ms
    // over a 20 ms floor gives 1.1.
    for (std::size_t i = 0; i < transfers.size() && i < floors.size(); ++i)
        r.push_back(transfers[i] / floors[i]);
    return r;
}

std::string sampleText(const std::vector<SessionFigures>& runs, std::size_t (*count)(const SessionFigures&), const char* what)
{
    std::size_t total = 0;
    for (const auto& r : runs)
        total += count(r);
    // Integer average of the sample counts: 20, 21 and 20 samples over 3 repetitions read "p99 of
    // 20 per repetition".
    return std::string(what) + " of " + std::to_string(runs.empty() ? 0 : total / runs.size()) + " per repetition";
}

// Rows come in printed order; a goal makes formatTable judge the row's median against it, and
// std::nullopt marks a reference row with no verdict.
std::vector<BenchRow> tableOf(const std::vector<SessionFigures>& runs, std::optional<double> behind, const Settings& s)
{
    using F = const SessionFigures&;
    std::vector<BenchRow> rows;
    rows.push_back({"probe + two-channel transfer / wire floor of the same run", "x",
                    each(runs, [](F f) { return median(ratios(f.transferMs, f.simulatorShareMs)); }), 1.15,
                    sampleText(runs, [](F f) { return f.transferMs.size(); }, "median")});
    rows.push_back({"  the same / nominal wire floor (19 exchanges, 19.79 ms)", "x",
                    each(runs, [](F f) { return median(f.transferMs) / WIRE_FLOOR_MS; }), std::nullopt,
                    "median, same runs"});
    rows.push_back({"  reference: the simulator's wire floor / nominal floor", "x",
                    each(runs, [](F f) { return median(f.simulatorShareMs) / WIRE_FLOOR_MS; }), std::nullopt,
                    "median, same runs"});
    rows.push_back({"pump event byte -> status line repainted, p99", "ms",
                    each(runs, [](F f) { return percentile99(f.eventToRepaintMs); }), 3.0,
                    sampleText(runs, [](F f) { return f.eventToRepaintMs.size(); }, "p99")});
    rows.push_back({"STOP -> stop byte on the wire, Enter on STOP, p99", "ms",
                    each(runs, [](F f) { return percentile99(f.stopEnterMs); }), 2.0,
                    sampleText(runs, [](F f) { return f.stopEnterMs.size(); }, "p99")});
    rows.push_back({"STOP -> stop byte on the wire, Alt+S, p99", "ms",
                    each(runs, [](F f) { return percentile99(f.stopAltMs); }), 2.0,
                    sampleText(runs, [](F f) { return f.stopAltMs.size(); }, "p99")});
    rows.push_back({"stop request on the control socket -> stop byte, p99", "ms",
                    each(runs, [](F f) { return percentile99(f.stopRequestMs); }), 2.0,
                    sampleText(runs, [](F f) { return f.stopRequestMs.size(); }, "p99")});
    rows.push_back({"pump event byte -> subscriber's event line read, p99", "ms",
                    each(runs, [](F f) { return percentile99(f.eventToClientMs); }), 3.0,
                    sampleText(runs, [](F f) { return f.eventToClientMs.size(); }, "p99")});
    rows.push_back({"CPU of the console during a run", "%", each(runs, [](F f) { return f.runCpuPercent; }), 0.1,
                    std::to_string(s.plan.longRunSeconds - 3) + " s of a run, /proc/PID/stat"});
    rows.push_back({"wake-ups of the console during a run", "/s", each(runs, [](F f) { return f.runWakeupsPerSecond; }), 5.0,
                    "same interval, /proc/PID/task/*/status"});
    const SequencePlan& q = s.plan.sequence;
    rows.push_back({"sequence: step's run-end byte -> next step's start byte / wire floor, p99", "x",
                    each(runs, [](F f) { return percentile99(f.stepGapRatios); }), 1.2,
                    sampleText(runs, [](F f) { return f.stepGapRatios.size(); }, "p99")});
    rows.push_back({"CPU of the console during a sequence's dose", "%",
                    each(runs, [](F f) { return f.sequenceDoseCpuPercent; }), 0.1,
                    std::to_string(q.lastSeconds - 3) + " s of its last dose, as in a run"});
    rows.push_back({"wake-ups of the console during a sequence's dose", "/s",
                    each(runs, [](F f) { return f.sequenceDoseWakeupsPerSecond; }), 5.0, "same interval"});
    rows.push_back({"CPU of the console during a sequence's wait", "%",
                    each(runs, [](F f) { return f.sequenceWaitCpuPercent; }), 0.1,
                    std::to_string(q.endWait - 1) + " s of its last wait"});
    rows.push_back({"wake-ups of the console during a sequence's wait", "/s",
                    each(runs, [](F f) { return f.sequenceWaitWakeupsPerSecond; }), 5.0, "same interval"});
    rows.push_back({"  CPU of the console, the whole sequence", "%", each(runs, [](F f) { return f.sequenceWholeCpuPercent; }),
                    std::nullopt, "first start byte to the wait's end, " + std::to_string(q.passes * 3 + 1) + " steps started"});
    rows.push_back({"  wake-ups of the console, the whole sequence", "/s",
                    each(runs, [](F f) { return f.sequenceWholeWakeupsPerSecond; }), std::nullopt, "same interval"});
    rows.push_back({"wake-ups of the console idle, port open", "/s", each(runs, [](F f) { return f.idleWakeupsPerSecond; }),
                    0.1, std::to_string(int(s.plan.idleSeconds)) + " s idle"});
    rows.push_back({"  CPU of the console idle, port open", "%", each(runs, [](F f) { return f.idleCpuPercent; }),
                    std::nullopt, "same interval"});
    rows.push_back({"start-up to the port dialog drawn", "ms", each(runs, [](F f) { return f.startUpMs; }), 100.0,
                    "exec to its first repaint"});
    const std::string slow = std::to_string(ConsoleSession::SLOW_OPEN_MS) + " ms";
    rows.push_back({"get_state -> reply while the port opens (" + slow + "), max", "ms",
                    each(runs, [](F f) { return f.openRequestMs.empty() ? -1 : *std::ranges::max_element(f.openRequestMs); }),
                    20.0, sampleText(runs, [](F f) { return f.openRequestMs.size(); }, "max")});
    rows.push_back({"  Enter in the port dialog -> console shown", "ms", each(runs, [](F f) { return f.openToConsoleMs; }),
                    std::nullopt, "the open takes " + slow});
    rows.push_back({"  runs redone: the probe answered after its 20 ms", "runs", each(runs, [](F f) {
                        return double(f.probesAnsweredLate);
                    }), std::nullopt, "a busy machine held the line's bytes"});
    rows.push_back({"peak RSS of the console, runs (VmHWM)", "MB",
                    each(runs, [](F f) { return f.peakRssBeforeSequenceMb; }), 40.0, "after the runs and stops"});
    rows.push_back({"  peak RSS with the sequence too", "MB", each(runs, [](F f) { return f.peakRssMb; }), std::nullopt,
                    "at the end of the repetition"});
    char countdown[96];
    // At 120 s or more the length is shown in minutes: 300 s reads "5 min" and 1800 s "30 min",
    // while the short 20 s reads "20 s".
    std::snprintf(countdown, sizeof countdown, "countdown behind the monotonic clock, %.0f %s, %.0f s stalls",
                  s.countdownSeconds >= 120 ? s.countdownSeconds / 60 : s.countdownSeconds,
                  s.countdownSeconds >= 120 ? "min" : "s", s.stallSeconds);
    // The countdown runs once, so this row has one value or none; its goal of 0 s is met only when
    // it ended no seconds behind.
    rows.push_back({countdown, "s", behind ? std::vector<double>{*behind} : std::vector<double>{}, 0.0,
                    "one run, every " + std::to_string(int(s.stallEvery)) + " s, in-process"});
    return rows;
}

// The machine's load, which the figures carry with them: cores and the load average.
std::string machineLoad()
{
    double load = 0;
    // Only the first field of /proc/loadavg, the one-minute average, is read; an unopenable file
    // leaves 0 and an unparsable one NaN.
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1)
            load = NAN;
        std::fclose(f);
    }
    char text[64];
    std::snprintf(text, sizeof text, "%ld cores, load average %.1f", sysconf(_SC_NPROCESSORS_ONLN), load);
    return text;
}

constexpr const char* USAGE
    = "Usage: pump-bench [--short | --full] [--repetitions N]\n"
      "\n"
      "Measures the real pump-console against pump-simulator --pace on an X display\n"
      "(scripts/bench.sh starts one) and prints one table of figures.\n"
      "  --short          one short repetition, only to prove the benchmark works\n"
      "  --full           the countdown check over 30 minutes instead of 5\n"
      "  --repetitions N  N repetitions instead of 5\n"
      "  --help           show this text and exit\n"
      "  --version        show the version and exit\n";

} // namespace

int main(int argc, char** argv)
{
    // --help and --version are answered before any other parsing, with the exit code the helper
    // returns.
    if (const auto answered = answerHelpOrVersion(argc, argv, "pump-bench", USAGE))
        return *answered;
    const auto settings = parse(argc, argv);
    if (!settings) {
        std::cerr << "pump-bench: a wrong command line\n\n" << USAGE;
        // A wrong command line exits with 2, apart from the 1 used when the benchmark could not
        // run.
        return 2;
    }
    // With SIGPIPE ignored, writing to a peer that went away returns an error instead of ending
    // the benchmark.
    std::signal(SIGPIPE, SIG_IGN);
    // Installed before any child is spawned, so an interrupt also ends the children started after
    // it.
    endChildrenOnSignals();
    const std::string binDir = std::filesystem::canonical("/proc/self/exe").parent_path().string();
    // mkdtemp replaces the XXXXXX in this array in place, so it has to be a writable array.
    char workTemplate[] = "/tmp/pump-bench-XXXXXX";
    if (!mkdtemp(workTemplate))
        return std::perror("pump-bench: mkdtemp"), 1;
    const std::string work = workTemplate;

    XDisplay display;
    if (!display.error().empty())
        return std::cerr << "pump-bench: " << display.error() << '\n', 1;
    WireLog wire(work + "/wire.fifo");
    if (!wire.isOpen())
        return std::perror("pump-bench: the wire log FIFO"), 1;
    // The FIFO is drained whenever the display's wait loop finds it readable, so wire bytes are
    // read while the sessions wait on the display.
    display.watch(wire.fd(), [&wire] { wire.readAvailable(); });

    // Started before the repetitions, so the countdown check runs alongside them rather than
    // adding its length afterwards.
    const int countdown = startCountdown(binDir, *settings, work);

    const std::string loadBefore = machineLoad();
    std::vector<SessionFigures> runs;
    bool broke = false;
    for (int r = 0; r < settings->repetitions; ++r) {
        std::cerr << "pump-bench: repetition " << r + 1 << " of " << settings->repetitions << '\n';
        ConsoleSession session(display, wire, binDir, work + "/run" + std::to_string(r + 1));
        runs.push_back(session.run(settings->plan));
        // A problem marks the benchmark broken, but the remaining repetitions still run.
        for (const auto& p : runs.back().problems) {
            std::cerr << "pump-bench: repetition " << r + 1 << ": " << p << '\n';
            broke = true;
        }
    }
    std::cerr << "pump-bench: waiting for the countdown check\n";
    const auto behind = countdownBehind(countdown, settings->countdownSeconds, work + "/countdown.txt");
    if (!behind) {
        std::cerr << "pump-bench: the countdown check gave no result\n";
        broke = true;
    }
    // The table is printed even when something broke, with "no value" or "-" where a figure is
    // missing.
    std::cout << formatTable(tableOf(runs, behind, *settings));
    // Only the "load average …" part of the end reading is shown, since the core count already
    // appears in the start reading.
    std::cout << "Machine: " << loadBefore << " at the start, " << machineLoad().substr(machineLoad().find("load")) << " at the end.\n";
    // The work directory with its logs is removed only when nothing broke.
    if (!broke)
        std::filesystem::remove_all(work);
    else
        std::cerr << "pump-bench: logs kept in " << work << '\n';
    // Figures that miss their goals do not change the exit code; only problems and a missing
    // countdown result give 1.
    return broke ? 1 : 0;
}
