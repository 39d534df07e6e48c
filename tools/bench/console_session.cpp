#include "console_session.h"

#include "child_process.h"
#include "monotonic.h"
#include "process_counts.h"

#include <cmath>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr const char* CONSOLE_TITLE = "VORTELL DODE DEZEZIVO ZORU";
constexpr const char* PORT_DIALOG_TITLE = "COMPORT";
constexpr const char* BOX_TITLE = "pump-console";
constexpr const char* SEQUENCE_TITLE = "Sequence - pump-bench";
constexpr std::uint8_t CONNECT = 5, CONNECTED = 10, START = 15, STOP = 20, RUN_END = 30, DONE_A = 31, DONE_B = 32;

constexpr unsigned KEY_RETURN = 0xff0d, KEY_TAB = 0xff09, KEY_BACKSPACE = 0xff08, KEY_UP = 0xff52, KEY_ESCAPE = 0xff1b;

} // namespace

ConsoleSession::ConsoleSession(XDisplay& display, WireLog& wire, std::string binDir, std::string workDir)
    : display_(display), wire_(wire), binDir_(std::move(binDir)), workDir_(std::move(workDir))
{
    std::filesystem::create_directories(workDir_);
}

SessionFigures ConsoleSession::run(const SessionPlan& plan)
{
    figures_ = {};
    if (startSimulator() && startConsole() && subscribe() && confirmPortDialog()) {
        measureIdle(plan.idleSeconds);
        typeProgram("2");
        bool going = true;
        for (int i = 0; going && i < plan.eventRuns; ++i)
            going = runToCompletion(false, 2);
        going = going && retypeTargetB(std::to_string(plan.longRunSeconds)) && runToCompletion(true, plan.longRunSeconds);
        for (int i = 0; going && i < plan.stopRuns; ++i)
            going = runAndStop(false) && runAndStop(true) && runAndStopByRequest();
        if (going && consolePid_ > 0)
            figures_.peakRssBeforeSequenceMb = double(ProcessCounts::of(consolePid_).peakRssKb) / 1024;
        going = going && runSequence(plan.sequence);
        if (consolePid_ > 0)
            figures_.peakRssMb = double(ProcessCounts::of(consolePid_).peakRssKb) / 1024;
        exitConsole();
    }
    stopProcesses();
    return figures_;
}

bool ConsoleSession::startSimulator()
{
    int out[2];
    if (pipe(out) != 0)
        return problem("no pipe"), false;
    simulatorPid_ = spawnChild({binDir_ + "/pump-simulator", "--pace", "--byte-log", wire_.path()}, {},
                          workDir_ + "/simulator.log", out[1]);
    close(out[1]);
    // A real pump's controller answers on a processor of its own. Where the
    // account may (root), the simulated one is woken before anything else on
    // the machine, so that a busy machine does not make it miss the probe's
    // 20 ms as no pump would, nor add its own delays to the figures.
    if (simulatorPid_ > 0)
        setpriority(PRIO_PROCESS, static_cast<id_t>(simulatorPid_), -20);
    std::string line;
    char c = 0;
    pollfd p{out[0], POLLIN, 0};
    while (simulatorPid_ > 0 && poll(&p, 1, 5000) > 0 && read(out[0], &c, 1) == 1 && c != '\n')
        line += c;
    close(out[0]);
    device_ = line;
    if (device_.empty())
        return problem("the simulator named no device"), false;
    const std::string settings = workDir_ + "/config/Dode Dezezivo Zoru";
    std::filesystem::create_directories(settings);
    std::ofstream(settings + "/Settings.txt") << device_ << '\n';
    std::filesystem::create_directories(workDir_ + "/runtime");
    std::filesystem::permissions(workDir_ + "/runtime", std::filesystem::perms::owner_all);
    return true;
}

// A client of the control socket follows the whole repetition, as lab software
// watching the console would; the idle and run figures are taken with it there.
bool ConsoleSession::subscribe()
{
    // Tried every 20 ms until it answers, within the bound the port dialog has too.
    const std::string socket = workDir_ + "/runtime/pump-console/control";
    const double limit = monotonicNow() + 10;
    while (!control_.connectTo(socket)) {
        if (monotonicNow() > limit)
            return problem("no control socket to connect to at " + socket), false;
        pause(0.02);
    }
    display_.watch(control_.fd(), [this] {
        if (!control_.readAvailable())
            display_.unwatch(control_.fd());
    });
    const double sent = control_.send(R"({"command":["subscribe"],"request_id":1})");
    if (!display_.waitUntil(sent + 2, [&] { return control_.reply(sent, 1) != nullptr; }))
        return problem("the control socket did not answer subscribe"), false;
    return true;
}

// A subscriber's status event for each completion byte of the run.
void ConsoleSession::collectClientEvents(double started)
{
    for (const auto& [event, channel] : {std::pair{DONE_A, "A"}, std::pair{DONE_B, "B"}}) {
        const WireLog::Byte* b = wire_.find(false, event, started);
        if (!b)
            continue;
        const std::vector<std::string> parts = {"\"event\":\"status\"", std::string("\"channel\":\"") + channel + "\"",
                                                "\"text\":\"Program Completed\""};
        const ControlLine::Line* line = nullptr;
        display_.waitUntil(b->at + 1.0, [&] { return (line = control_.find(b->at, parts)) != nullptr; });
        if (line)
            figures_.eventToClientMs.push_back((line->at - b->at) * 1000);
        else
            problem("a subscriber got no status event after an event byte");
    }
}

// A run started with a click on RUN, stopped by a client's stop request.
bool ConsoleSession::runAndStopByRequest()
{
    const double started = startRun(true);
    if (started < 0)
        return false;
    pause(started + 0.3 - monotonicNow());
    const double sent = control_.send(R"({"command":["stop"],"request_id":2})");
    if (!waitForWire(true, STOP, sent, 3))
        return problem("the stop request sent no stop byte"), false;
    figures_.stopRequestMs.push_back((wire_.find(true, STOP, sent)->at - sent) * 1000);
    return dismissBoxes(started);
}

// The sequence file written beside the console's files and run with a
// `run_sequence` request; its end's box confirmed. As with a run, a sequence
// that ended "device not connected" though the simulated pump answered its
// probe (a busy machine held the answer past 20 ms) is counted and started
// again, three times at most.
bool ConsoleSession::runSequence(const SequencePlan& plan)
{
    const std::string path = workDir_ + "/bench.sequence.json";
    std::ofstream(path) << plan.json();
    for (int attempt = 1;; ++attempt) {
        double sent = 0;
        if (runSequenceOnce(plan, path, sent))
            break;
        const bool answeredLate = wire_.find(false, CONNECTED, sent)
            && control_.find(sent, {"\"event\":\"sequence_ended\"", "\"outcome\":\"device not connected\""});
        if (!answeredLate || attempt == 3) {
            const ControlLine::Line* reply = control_.reply(sent, 4);
            return problem("the sequence did not complete; its request's reply " + (reply ? reply->text : "none") + "; "
                           + shownState()), false;
        }
        ++figures_.probesAnsweredLate;
        if (!dismissBoxes(sent))
            return false;
    }
    // The console opened the sequence's window, which holds the keyboard: it
    // is closed with Escape, as an operator would, and the console gets it back.
    const xcb_window_t window = display_.findMapped(SEQUENCE_TITLE);
    if (!window)
        return problem("no sequence window came; " + shownState()), false;
    press(KEY_ESCAPE);
    if (!display_.waitUntil(monotonicNow() + 3, [&] { const auto* w = display_.window(window); return !w || !w->mapped; }))
        return problem("the sequence window stayed after Escape"), false;
    return true;
}

// One sequence from its request to its box confirmed. The console's counts
// are read at its first start byte; in its last dose from 2 s after the start
// byte to 1 s before its end, as in a run; in its last wait from half a second
// after the run-end byte to half a second before the wait ends. The gaps
// between steps come from the wire log afterwards. False when it did not
// complete.
bool ConsoleSession::runSequenceOnce(const SequencePlan& plan, const std::string& path, double& sent)
{
    sent = control_.send(R"({"command":["run_sequence",")" + path + R"("],"request_id":4})");
    const std::size_t doses = plan.dosesAfterWait().size();
    const double limit = sent + plan.plannedSeconds() + 20;
    const auto ended = [&] { return control_.find(sent, {"\"event\":\"sequence_ended\""}) != nullptr; };
    const auto startsSeen = [&](std::size_t n) {
        return display_.waitUntil(limit, [&] { return runStarts(wire_, sent).size() >= n || ended(); }) && !ended();
    };
    if (!startsSeen(1))
        return false;
    const ProcessCounts first = ProcessCounts::of(consolePid_);
    if (!startsSeen(doses))
        return false;
    const double lastStart = runStarts(wire_, sent)[doses - 1]->at;
    display_.waitUntil(lastStart + 2);
    const ProcessCounts doseFrom = ProcessCounts::of(consolePid_);
    display_.waitUntil(lastStart + plan.lastSeconds - 1);
    const ProcessCounts doseTo = ProcessCounts::of(consolePid_);
    if (!waitForWire(false, RUN_END, lastStart, plan.lastSeconds + 5))
        return false;
    const double runEnd = wire_.find(false, RUN_END, lastStart)->at;
    display_.waitUntil(runEnd + 0.5);
    const ProcessCounts waitFrom = ProcessCounts::of(consolePid_);
    display_.waitUntil(runEnd + plan.endWait - 0.5);
    const ProcessCounts waitTo = ProcessCounts::of(consolePid_);
    if (!display_.waitUntil(limit, ended) || !control_.find(sent, {"\"event\":\"sequence_ended\"", "\"outcome\":\"completed\""}))
        return false;
    figures_.sequenceDoseWakeupsPerSecond = wakeupsPerSecond(doseFrom, doseTo);
    figures_.sequenceDoseCpuPercent = cpuPercent(doseFrom, doseTo);
    figures_.sequenceWaitWakeupsPerSecond = wakeupsPerSecond(waitFrom, waitTo);
    figures_.sequenceWaitCpuPercent = cpuPercent(waitFrom, waitTo);
    figures_.sequenceWholeWakeupsPerSecond = wakeupsPerSecond(first, waitTo);
    figures_.sequenceWholeCpuPercent = cpuPercent(first, waitTo);
    figures_.stepGapRatios = stepGapRatios(wire_, sent, plan.dosesAfterWait());
    return dismissBoxes(sent);
}

// A copy of pump-console running elsewhere on this machine (the single-instance
// marker is machine-wide) makes ours hand over and end: it is tried again for
// a minute.
bool ConsoleSession::startConsole()
{
    xcb_window_t dialog = 0;
    double spawned = 0;
    for (int attempt = 1; !dialog; ++attempt) {
        display_.forgetDamages();
        spawned = monotonicNow();
        consolePid_ = spawnChild({binDir_ + "/pump-console"},
                                 {"XDG_CONFIG_HOME=" + workDir_ + "/config", "XDG_DATA_HOME=" + workDir_ + "/data",
                                  "XDG_RUNTIME_DIR=" + workDir_ + "/runtime", "QT_QPA_PLATFORM=xcb",
                                  "LD_PRELOAD=" + binDir_ + "/pump-bench-slow-open.so", "PUMP_BENCH_SLOW_DEVICE=" + device_,
                                  "PUMP_BENCH_SLOW_OPEN_MS=" + std::to_string(SLOW_OPEN_MS)},
                                 workDir_ + "/console.log");
        if (consolePid_ <= 0)
            return problem("cannot start pump-console"), false;
        bool ended = false;
        display_.waitUntil(spawned + 10, [&] {
            dialog = display_.findMapped(PORT_DIALOG_TITLE);
            ended = !dialog && childEnded(consolePid_);
            return dialog || ended;
        });
        if (!dialog && (!ended || attempt == 30))
            return problem("the port dialog did not come up (see console.log)"), false;
        if (ended)
            pause(2);
    }
    // Drawn: the first picture put into the dialog's window.
    double drawn = -1;
    display_.waitUntil(monotonicNow() + 2, [&] {
        for (const auto& d : display_.damages())
            if (d.window == dialog && d.area.w > 0)
                return drawn = d.at, true;
        return false;
    });
    if (drawn < 0)
        return problem("the port dialog was never drawn"), false;
    figures_.startUpMs = (drawn - spawned) * 1000;
    portDialog_ = dialog;
    return true;
}

bool ConsoleSession::confirmPortDialog()
{
    pause(0.2);
    const double pressed = display_.key(KEY_RETURN);
    const double limit = pressed + SLOW_OPEN_MS / 1000.0 + 10;
    probeWhileThePortOpens(limit);
    display_.waitUntil(limit, [&] { return (console_ = display_.findMapped(CONSOLE_TITLE)) != 0; });
    if (!console_)
        return problem("the console did not come up after the port dialog"), false;
    figures_.openToConsoleMs = (display_.window(console_)->mappedAt - pressed) * 1000;
    // The console's size is 579 x 235 dialog units; its font's units follow from it.
    const XDisplay::Rect size = display_.geometry(console_);
    dluX_ = std::round(size.w * 4.0 / 579) / 4;
    dluY_ = std::round(size.h * 8.0 / 235) / 8;
    pause(1.0);
    return true;
}

// From Enter in the port dialog until the console shows, while the device
// opens: every 50 ms the program is asked what its state is, as lab software
// asks; each reply is awaited before the next request. (A window manager's
// ping has no window to go to: the dialog's is gone, the console's not there.)
void ConsoleSession::probeWhileThePortOpens(double limit)
{
    int requestId = 100;
    while (!display_.findMapped(CONSOLE_TITLE) && monotonicNow() < limit) {
        const double asked = control_.send(R"({"command":["get_state"],"request_id":)" + std::to_string(++requestId) + "}");
        const ControlLine::Line* answer = nullptr;
        if (!display_.waitUntil(limit, [&] { return (answer = control_.reply(asked, requestId)) != nullptr; }))
            return problem("the console did not answer get_state while its port opened");
        figures_.openRequestMs.push_back((answer->at - asked) * 1000);
        pause(0.05);
    }
}

void ConsoleSession::measureIdle(double seconds)
{
    const ProcessCounts before = ProcessCounts::of(consolePid_);
    pause(seconds);
    const ProcessCounts after = ProcessCounts::of(consolePid_);
    figures_.idleWakeupsPerSecond = wakeupsPerSecond(before, after);
    figures_.idleCpuPercent = cpuPercent(before, after);
}

// From channel A's syringe list, where the focus starts, along the Enter chain:
// diameter 1 mm, 100 ul/hr, A for 1 second and B for the given seconds; ends
// with the focus on RUN.
void ConsoleSession::typeProgram(const std::string& bTargetSeconds)
{
    for (const std::string& target : {std::string("1"), bTargetSeconds}) {
        press(KEY_RETURN);            // syringe list -> diameter
        type("1");
        press(KEY_RETURN);            // -> flow rate, which holds the default 0.001
        for (int i = 0; i < 8; ++i)
            press(KEY_BACKSPACE);
        type("100");
        press(KEY_RETURN);            // -> flow unit (ul/hr)
        press(KEY_RETURN);            // -> target mode (Duration)
        press(KEY_RETURN);            // -> target value
        type(target);
        press(KEY_RETURN);            // -> target unit: Minute, one up is Second
        press(KEY_UP);
        press(KEY_RETURN);            // -> next panel, or RUN after panel B
    }
}

// From RUN back to B's target value (Shift+Tab selects its text), a new value,
// and along the Enter chain to RUN again.
bool ConsoleSession::retypeTargetB(const std::string& seconds)
{
    for (int i = 0; i < 8; ++i)
        press(KEY_TAB, false, true);
    type(seconds);
    press(KEY_RETURN);
    press(KEY_RETURN);
    return true;
}

// Starts a run with Enter on RUN (where the focus is) or a click on RUN, and
// waits for the start byte; records the transfer. Gives the start byte's time,
// or a negative value when none came.
//
// The program gives a pump 20 ms to answer its probe. A busy machine may hold
// the probe and its answer in the pseudo-terminal longer than that (the kernel
// moves them on a worker thread of ordinary priority): the job then ends with
// "Device not connected" although the simulated pump did answer. Such a run is
// counted, its box confirmed, and RUN pressed again (three times at most).
double ConsoleSession::startRun(bool byClick)
{
    for (int attempt = 1;; ++attempt) {
        const double pressed = monotonicNow();
        if (byClick) {
            const XDisplay::Rect run = consoleRect(364, 183, 50, 19);
            display_.click(console_, run.x + run.w / 2, run.y + run.h / 2);
        } else {
            press(KEY_RETURN);
        }
        if (waitForWire(true, START, pressed, 5)) {
            collectTransfer(pressed);
            return wire_.find(true, START, pressed)->at;
        }
        const bool answeredLate = wire_.find(false, CONNECTED, pressed)
            && control_.find(pressed, {"\"event\":\"message\"", "\"text\":\"Device not connected\""});
        if (!answeredLate || attempt == 3 || !dismissBoxes(pressed))
            return problem("RUN sent no start byte; " + shownState()), -1;
        ++figures_.probesAnsweredLate;
    }
}

bool ConsoleSession::runToCompletion(bool measureRun, double runSeconds)
{
    display_.forgetDamages();
    const double started = startRun(false);
    if (started < 0)
        return false;
    if (measureRun) {
        // The middle of the run: A has completed, B counts down.
        display_.waitUntil(started + 2);
        const ProcessCounts before = ProcessCounts::of(consolePid_);
        display_.waitUntil(started + runSeconds - 1);
        const ProcessCounts after = ProcessCounts::of(consolePid_);
        figures_.runWakeupsPerSecond = wakeupsPerSecond(before, after);
        figures_.runCpuPercent = cpuPercent(before, after);
    }
    if (!waitForWire(false, RUN_END, started, runSeconds + 5))
        return problem("the run did not end"), false;
    const XDisplay::Rect statusA = consoleRect(31, 136, 234, 13);
    const XDisplay::Rect statusB = consoleRect(307, 136, 234, 13);
    for (const auto& [event, status] : {std::pair{DONE_A, statusA}, std::pair{DONE_B, statusB}}) {
        if (const WireLog::Byte* b = wire_.find(false, event, started)) {
            const double repainted = firstRepaint(status, b->at, 1.0);
            if (repainted >= 0)
                figures_.eventToRepaintMs.push_back((repainted - b->at) * 1000);
            else
                problem("a status line was not repainted after its event");
        }
    }
    collectClientEvents(started);
    return dismissBoxes(started);
}

bool ConsoleSession::runAndStop(bool withAlt)
{
    const double started = startRun(true);
    if (started < 0)
        return false;
    pause(started + 0.3 - monotonicNow());
    if (!withAlt) {
        press(KEY_TAB);  // RUN -> STOP
        pause(0.05);
    }
    const double pressed = withAlt ? display_.key('s', true) : display_.key(KEY_RETURN);
    if (!waitForWire(true, STOP, pressed, 3))
        return problem(std::string(withAlt ? "Alt+S" : "Enter on STOP") + " sent no stop byte; " + shownState()), false;
    const double stopped = wire_.find(true, STOP, pressed)->at;
    (withAlt ? figures_.stopAltMs : figures_.stopEnterMs).push_back((stopped - pressed) * 1000);
    return dismissBoxes(started);
}

// Each message box of the job is confirmed with Enter once it has come up,
// until the subscriber has read that the console takes a new job again
// (`ready`, told once the job's boxes are dismissed) and no box is left:
// however late a busy machine shows a box, the next run never starts under it.
bool ConsoleSession::dismissBoxes(double since)
{
    const auto ended = [&] { return control_.find(since, {"\"event\":\"ready\""}) != nullptr; };
    for (int boxes = 0; boxes < 5; ++boxes) {
        xcb_window_t box = 0;
        if (!display_.waitUntil(monotonicNow() + 5, [&] {
                box = display_.findMapped(BOX_TITLE);
                return box != 0 || ended();
            }))
            return problem(boxes ? "the job did not end after its boxes" : "no message box came"), false;
        if (!box)
            return true;
        pause(0.1);
        press(KEY_RETURN);
        if (!display_.waitUntil(monotonicNow() + 3, [&] { const auto* w = display_.window(box); return !w || !w->mapped; }))
            return problem("a message box stayed after Enter"), false;
    }
    return problem("more than five boxes for one job"), false;
}

// The probe to the start byte, and within it the simulator's own share: each
// command from its arrival to the reply it sent.
void ConsoleSession::collectTransfer(double from)
{
    const WireLog::Byte* probe = wire_.find(true, CONNECT, from);
    const WireLog::Byte* start = probe ? wire_.find(true, START, probe->at) : nullptr;
    if (!start)
        return;
    figures_.transferMs.push_back((start->at - probe->at) * 1000);
    figures_.simulatorShareMs.push_back(wire_.simulatorShare(probe->at, start->at) * 1000);
}

void ConsoleSession::exitConsole()
{
    pause(0.2);
    press('x', true);
    // The benchmark's edits differ from the start-up values, so EXIT first asks
    // whether to save them: No.
    const double asked = monotonicNow() + 1.5;
    while (!childEnded(consolePid_) && monotonicNow() < asked)
        pause(0.02);
    if (consolePid_ > 0)
        press('n');
    if (!endChild(consolePid_, 5))
        problem("EXIT did not end the console");
}

void ConsoleSession::stopProcesses()
{
    if (control_.fd() >= 0)
        display_.unwatch(control_.fd());
    if (consolePid_ > 0) {
        kill(consolePid_, SIGTERM);
        endChild(consolePid_, 3);
    }
    if (simulatorPid_ > 0) {
        kill(simulatorPid_, SIGTERM);
        endChild(simulatorPid_, 3);
    }
    display_.waitUntil(monotonicNow() + 0.2);
}

void ConsoleSession::press(unsigned keysym, bool alt, bool shift)
{
    display_.key(keysym, alt, shift);
    pause(0.03);
}

void ConsoleSession::type(const std::string& text)
{
    for (char c : text)
        press(static_cast<unsigned char>(c));
}

void ConsoleSession::pause(double seconds)
{
    display_.waitUntil(monotonicNow() + std::max(0.0, seconds));
}

bool ConsoleSession::waitForWire(bool toPump, std::uint8_t value, double from, double limit)
{
    return display_.waitUntil(monotonicNow() + limit, [&] { return wire_.find(toPump, value, from) != nullptr; });
}

// The first repaint of the console that touches the area, at or after the time.
double ConsoleSession::firstRepaint(const XDisplay::Rect& area, double from, double limit)
{
    double found = -1;
    display_.waitUntil(from + limit, [&] {
        for (const auto& d : display_.damages())
            if (d.window == console_ && d.at >= from && d.area.intersects(area))
                return found = d.at, true;
        return false;
    });
    return found;
}

// A rectangle of the layout, in dialog units, in the console's pixels (as the
// console rounds them: half away from zero).
XDisplay::Rect ConsoleSession::consoleRect(int x, int y, int w, int h)
{
    auto px = [](int units, double perUnit) { return int(std::floor(units * perUnit + 0.5)); };
    return {px(x, dluX_), px(y, dluY_), px(w, dluX_), px(h, dluY_)};
}

// What the screen and the console show, for a problem's report: the windows
// mapped, and the console's own state as its control socket gives it.
std::string ConsoleSession::shownState()
{
    const double asked = control_.send(R"({"command":["get_state"],"request_id":3})");
    const ControlLine::Line* state = nullptr;
    display_.waitUntil(monotonicNow() + 2, [&] { return (state = control_.reply(asked, 3)) != nullptr; });
    return "windows " + display_.mappedNames() + "; state " + (state ? state->text : "unknown");
}

void ConsoleSession::problem(const std::string& what)
{
    figures_.problems.push_back(what);
}
