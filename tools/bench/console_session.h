#pragma once

#include <string>
#include <vector>

#include "bench_sequence.h"
#include "control_line.h"
#include "x_display.h"
#include "wire_log.h"

// How long each part of a repetition lasts.
struct SessionPlan {
    double idleSeconds = 20;     // the console shown, the port open, nothing running
    int eventRuns = 10;          // whole short runs (A 1 s, B 2 s) for the event figures
    int stopRuns = 5;            // runs stopped with Enter on STOP, and as many with Alt+S
    int longRunSeconds = 30;     // a run whose middle is measured for CPU and wake-ups
    SequencePlan sequence;       // run through the control socket after the runs
};

// What one repetition measured. Times in milliseconds; empty vectors and
// negative values mean the figure could not be taken.
struct SessionFigures {
    double startUpMs = -1;
    double peakRssMb = -1;
    double peakRssBeforeSequenceMb = -1;  // after the runs, before the sequence's window opens
    double idleWakeupsPerSecond = -1;
    double idleCpuPercent = -1;
    double runWakeupsPerSecond = -1;
    double runCpuPercent = -1;
    // Inside the sequence's last dose and inside its last wait (the intervals
    // runSequenceOnce names), and over the whole sequence.
    double sequenceDoseWakeupsPerSecond = -1;
    double sequenceDoseCpuPercent = -1;
    double sequenceWaitWakeupsPerSecond = -1;
    double sequenceWaitCpuPercent = -1;
    double sequenceWholeWakeupsPerSecond = -1;
    double sequenceWholeCpuPercent = -1;
    std::vector<double> stepGapRatios;      // run-end byte to the next step's start byte / its wire floor
    std::vector<double> transferMs;         // probe sent to start byte sent, per run
    std::vector<double> simulatorShareMs;   // of that, the simulator's own (command in to reply out)
    std::vector<double> eventToRepaintMs;   // event byte out to the status line's first repaint
    std::vector<double> stopEnterMs;        // key press to stop byte on the wire
    std::vector<double> stopAltMs;
    std::vector<double> stopRequestMs;      // stop request written to the control socket to stop byte
    std::vector<double> eventToClientMs;    // event byte out to a subscriber's status event read
    // While the port opens on a device that takes SLOW_OPEN_MS: get_state
    // request to its reply; Enter in the port dialog to the console shown.
    std::vector<double> openRequestMs;
    double openToConsoleMs = -1;
    // Runs redone because the machine held the probe's bytes past its 20 ms.
    int probesAnsweredLate = 0;
    std::vector<std::string> problems;
};

// One repetition: starts the simulator (paced, logging to the wire log) and the
// real console against it, its device slow to open, and drives it as an
// operator would.
class ConsoleSession {
public:
    // How long the console's serial device takes to open, every time.
    static constexpr int SLOW_OPEN_MS = 2000;

    ConsoleSession(XDisplay& display, WireLog& wire, std::string binDir, std::string workDir);
    SessionFigures run(const SessionPlan& plan);

private:
    bool startSimulator();
    bool startConsole();
    bool confirmPortDialog();
    void probeWhileThePortOpens(double limit);
    void measureIdle(double seconds);
    void typeProgram(const std::string& bTargetSeconds);
    bool retypeTargetB(const std::string& seconds);
    bool runToCompletion(bool measureRun, double runSeconds);
    bool runAndStop(bool withAlt);
    bool subscribe();
    bool runAndStopByRequest();
    bool runSequence(const SequencePlan& plan);
    bool runSequenceOnce(const SequencePlan& plan, const std::string& path, double& sent);
    void collectClientEvents(double started);
    double startRun(bool byClick);
    bool dismissBoxes(double since);
    void collectTransfer(double from);
    void exitConsole();
    void stopProcesses();

    void press(unsigned keysym, bool alt = false, bool shift = false);
    void type(const std::string& text);
    void pause(double seconds);
    bool waitForWire(bool toPump, std::uint8_t value, double from, double limit);
    double firstRepaint(const XDisplay::Rect& area, double from, double limit);
    XDisplay::Rect consoleRect(int x, int y, int w, int h);
    std::string shownState();
    void problem(const std::string& what);

    XDisplay& display_;
    WireLog& wire_;
    std::string binDir_;
    std::string workDir_;
    int simulatorPid_ = -1;
    int consolePid_ = -1;
    std::string device_;
    xcb_window_t portDialog_ = 0;
    xcb_window_t console_ = 0;
    double dluX_ = 0, dluY_ = 0;  // pixels per dialog unit, from the console's size
    SessionFigures figures_;
    ControlLine control_;
};
