// pump-bench-dose: the volume the job records against pump-simulator's own
// count of the steps its plunger moved, over pseudo-terminals: completed runs,
// far limits between whole seconds, STOP at random moments, and the lower
// bounds an unconfirmed STOP and a failed line give. Prints the errors per
// kind of run; exits 0 whatever they are, 1 when a run could not be taken.
#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <random>
#include <string>
#include <vector>

#include "bench_table.h"
#include "dose_trial.h"
#include "help_or_version.h"

namespace {

using namespace std::chrono;

// The worst absolute error, in percent, that every run of an exact kind must stay within for its
// row to read "met".
constexpr double GOAL_PERCENT = 0.1;
// Runs side by side, each with its simulator: the machine's two cores stay
// busy without the pumps' processes waiting long to be scheduled.
constexpr std::size_t AT_ONCE = 4;

// One row of the report. Its setups are fixed before any run, and trials holds only the runs that
// succeeded, so it can be shorter than setups.
struct Kind {
    std::string name;
    bool lowerBound = false;  // the end is not known: the record is a bound
    std::vector<DoseTrialSetup> setups;
    std::vector<DoseTrial> trials;
};

struct Sizes {
    std::vector<std::uint32_t> completedSeconds;
    std::vector<double> farLimitSeconds;
    int stops = 0;
    double stopFrom = 0, stopTo = 0;  // seconds after the start of motion
    std::uint32_t stopRunSeconds = 0;
};

// Builds the five kinds in the order they are printed. The STOP moments are drawn only here, in
// order, so one seed always gives the same moments.
std::vector<Kind> kinds(const Sizes& sizes, std::mt19937& random)
{
    Kind completed{"completed runs", false, {}, {}};
    for (std::uint32_t seconds : sizes.completedSeconds)
        completed.setups.push_back({{}, seconds, std::nullopt});
    Kind farLimit{"far limit between whole seconds", false, {}, {}};
    // Every far-limit run asks for 10 s; its start position is computed from the listed time, such
    // as 2.37 s.
    for (double at : sizes.farLimitSeconds)
        farLimit.setups.push_back({{"--start-a-mm", startMmForFarLimitAfter(at)}, 10, std::nullopt});
    char stopName[64];
    std::snprintf(stopName, sizeof stopName, "STOP at random moments %.0f-%.0f s", sizes.stopFrom, sizes.stopTo);
    Kind stops{stopName, false, {}, {}};
    // Whole microseconds, both ends included. For example, the short preset's 2 to 3 s gives
    // 2'000'000 to 3'000'000.
    std::uniform_int_distribution<std::int64_t> moment(std::int64_t(sizes.stopFrom * 1e6), std::int64_t(sizes.stopTo * 1e6));
    for (int i = 0; i < sizes.stops; ++i)
        stops.setups.push_back({{}, sizes.stopRunSeconds, microseconds(moment(random))});
    // The pump leaves out its eleventh acknowledgement, the stop's.
    Kind unconfirmed{"STOP not confirmed (bound)", true, {{{"--drop-ack", "11"}, 10, microseconds(2'345'678)}}, {}};
    Kind lineFailed{"line failed at 2.5 s (bound)", true, {{{"--hang-up-after", "2.5"}, 10, std::nullopt}}, {}};
    return {completed, farLimit, stops, unconfirmed, lineFailed};
}

// Every kind's runs, AT_ONCE at a time; false when one could not be taken.
bool runAll(std::vector<Kind>& all)
{
    // These pointers stay valid because neither all nor any setups vector changes size while the
    // runs go on; only trials grows.
    std::vector<std::pair<Kind*, const DoseTrialSetup*>> queue;
    for (Kind& kind : all)
        for (const DoseTrialSetup& setup : kind.setups)
            queue.emplace_back(&kind, &setup);
    bool ok = true;
    // Runs go in batches: up to AT_ONCE threads start, and all are collected before the next
    // batch. The full preset's 3+3+20+1+1 = 28 setups make seven batches; the short one's 8 make
    // two.
    for (std::size_t first = 0; first < queue.size(); first += AT_ONCE) {
        std::vector<std::future<DoseTrial>> running;
        const std::size_t end = std::min(first + AT_ONCE, queue.size());
        for (std::size_t i = first; i < end; ++i)
            running.push_back(std::async(std::launch::async, [setup = queue[i].second] { return runDoseTrial(*setup); }));
        for (std::size_t i = first; i < end; ++i) {
            // get blocks until that run ends. Collecting in queue order keeps each kind's trials
            // in setup order.
            DoseTrial trial = running[i - first].get();
            // A failed run is reported and left out of its row, and the other runs still go on.
            // The false result makes the exit status 1.
            if (!trial.failure.empty()) {
                std::fprintf(stderr, "pump-bench-dose: %s: %s\n", queue[i].first->name.c_str(), trial.failure.c_str());
                ok = false;
                continue;
            }
            queue[i].first->trials.push_back(trial);
        }
    }
    return ok;
}

// Compares absolute errors with GOAL_PERCENT and notes any run that recorded only a bound even
// though its kind is exact.
void printExact(const Kind& kind)
{
    std::vector<double> errors;
    int bounds = 0;
    for (const DoseTrial& trial : kind.trials) {
        errors.push_back(std::abs(trial.errorPercent()));
        bounds += trial.dose.lowerBound;
    }
    // A kind whose runs all failed prints no row.
    if (errors.empty())
        return;
    const double worst = *std::max_element(errors.begin(), errors.end());
    std::printf("%-36s %4zu %10.4f %% %9.4f %%   |error| <= %.1f %%  %s%s\n", kind.name.c_str(), errors.size(), worst,
                median(errors), GOAL_PERCENT, worst <= GOAL_PERCENT ? "met" : "MISSED",
                bounds ? "  (some recorded only as a bound)" : "");
}

void printBound(const Kind& kind)
{
    std::vector<double> errors;
    // For bound kinds the goal is that each recorded volume is at most the counted one and flagged
    // as a bound, so the errors stay signed.
    bool atMostMoved = true;
    bool markedAsBound = true;
    for (const DoseTrial& trial : kind.trials) {
        errors.push_back(trial.errorPercent());
        atMostMoved = atMostMoved && trial.dose.microlitres <= trial.counted;
        markedAsBound = markedAsBound && trial.dose.lowerBound;
    }
    if (errors.empty())
        return;
    std::printf("%-36s %4zu %+10.4f %% %+9.4f %%   bound <= moved     %s%s\n", kind.name.c_str(), errors.size(),
                *std::max_element(errors.begin(), errors.end()), median(errors),
                atMostMoved ? "met" : "MISSED", markedAsBound ? "" : "  (not recorded as a bound)");
    for (const DoseTrial& trial : kind.trials)
        std::printf("%-36s      recorded at least %.3f ul, the pump moved %.3f ul\n", "", trial.dose.microlitres,
                    trial.counted);
}

constexpr const char* USAGE
    = "Usage: pump-bench-dose [--short] [--seed N]\n"
      "\n"
      "Compares the volume the job records with pump-simulator's own step count over\n"
      "pseudo-terminals: completed runs, far limits, STOPs and the lower bounds.\n"
      "  --short    fewer and shorter runs\n"
      "  --seed N   the seed of the random STOP moments\n"
      "  --help     show this text and exit\n"
      "  --version  show the version and exit\n";

} // namespace

int main(int argc, char** argv)
{
    if (const auto answered = answerHelpOrVersion(argc, argv, "pump-bench-dose", USAGE))
        return *answered;
    QCoreApplication app(argc, argv);
    bool isShort = false;
    unsigned seed = std::random_device{}();
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--short")
            isShort = true;
        else if (arg == "--seed" && i + 1 < argc)
            seed = unsigned(std::strtoul(argv[++i], nullptr, 10));
        else {
            std::fprintf(stderr, "pump-bench-dose: a wrong command line\n\n%s", USAGE);
            return 2;
        }
    }
    // Fields in order: completed seconds, far-limit times, STOP count, STOP window from and to,
    // STOP run length. The short preset gives one run each plus four STOPs between 2 and 3 s in 4
    // s runs.
    const Sizes sizes = isShort ? Sizes{{2}, {2.37}, 4, 2, 3, 4} : Sizes{{2, 3, 5}, {2.37, 3.1416, 4.71}, 20, 2, 6, 8};
    std::mt19937 random(seed);
    std::vector<Kind> all = kinds(sizes, random);
    const auto started = steady_clock::now();
    const bool ok = runAll(all);
    // The seed is printed so that the same STOP moments can be asked for again.
    std::printf("dispensed volume against pump-simulator's step count (seed %u, %.0f s)\n\n", seed,
                duration<double>(steady_clock::now() - started).count());
    std::printf("%-36s %4s %12s %11s   %s\n", "", "runs", "worst", "median", "goal (every run)");
    for (const Kind& kind : all) {
        if (kind.lowerBound)
            printBound(kind);
        else
            printExact(kind);
    }
    // The status says only whether every run was taken, not whether the goals were met.
    return ok ? 0 : 1;
}
