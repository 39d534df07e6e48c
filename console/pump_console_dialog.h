#pragma once

#include <QDialog>

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "console_controls.h"
#include "dosing_state.h"
#include "job_flags.h"
#include "record_exchange.h"

class ConsoleJobBridge;
class JobConsole;
class JobLog;
class JobQueue;
class JobRunner;
class ConsoleJobLog;
class QKeyEvent;
class SecondTimer;

// The program's one main window: two channel panels and the command area. It owns
// both channels' records, clocks and plans and the job flags, and binds the
// records to the controls. The controls are built by console_builder, the events
// routed by console_routing, and jobs reach the console through its
// ConsoleJobBridge.
class PumpConsoleDialog : public QDialog, public RecordExchange {
    Q_OBJECT
public:
    // The caption a running copy is found by.
    static constexpr const char* CAPTION = "VORTELL DODE DEZEZIVO ZORU";

    explicit PumpConsoleDialog(JobQueue& jobs, QWidget* parent = nullptr);
    ~PumpConsoleDialog() override;

    // The serial port start-up run at the end of the initialisation, before the
    // console is shown (settings file, port dialog, opening the port).
    void setPortStartUp(std::function<void(QWidget& console)> startUp);
    // Asked before EXIT or a close request closes the console, once no job is
    // active (the program files ask whether to save): false keeps it open.
    void setCloseCheck(std::function<bool()> mayClose);

    // The two data exchanges (console thread only).
    void readControls() override;
    void writeControls() override;
    void refillTargetUnits(Channel channel, const std::vector<std::string>& items) override;

    // Check-box reaction: reads the controls, then enables or disables the
    // channel's panel controls by its `selected`.
    void applyChannelSelection(Channel channel);

    // The commands of RUN, HOME, STOP and EXIT.
    void startRun();
    void startHome();
    void requestStop();
    // EXIT: refused while a job is active, else reads the controls and closes
    // once the close check allows it.
    void guardedExit();

    // Sets a channel's status line, as a job does; at once on the console thread.
    void setStatus(Channel channel, const std::string& text);

    // The application's message box: OK, warning icon, caption "pump-console".
    // Modal on the console thread.
    void showAppMessage(const std::string& text);

    DosingState& state();
    JobFlags& flags();
    // What jobs do to the console; also the way to change a status line.
    ConsoleJobBridge& jobBridge();
    // Jobs started from now on report to `console` (which passes their changes
    // on to the job bridge) and to the log, both outliving the jobs. Before the
    // first job; no job may be active.
    void setJobHistory(JobConsole& console, JobLog& log);
    // Before that console and log go: shuts the runner down (the active job
    // ends and reports its end to the log), then starts jobs without them.
    void endJobHistory();

    // The control with this layout id (see console_layout.h), or nullptr.
    QWidget* control(int id) const;

signals:
    void loadClicked();
    void saveClicked();
    void saveAsClicked();

protected:
    void setVisible(bool visible) override;
    void keyPressEvent(QKeyEvent* event) override;
    // A close request: refused while a job is active, else closes once the
    // close check allows it.
    void reject() override;

private:
    // The runner that starts jobs on this console (or on the history wrapped around it).
    void useRunner(JobConsole& console);
    DosingState state_;
    JobFlags flags_;
    ConsoleControls controls_;
    std::array<SecondTimer*, 2> timers_{};
    std::unique_ptr<ConsoleJobBridge> jobBridge_;
    std::unique_ptr<ConsoleJobLog> jobLog_;
    JobQueue& jobs_;
    std::unique_ptr<JobRunner> runner_;
    std::function<void(QWidget&)> portStartUp_;
    std::function<bool()> mayClose_;
    bool startedUp_ = false;
};
