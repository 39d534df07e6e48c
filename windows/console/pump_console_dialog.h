#pragma once

#include <QDialog>
#include <QPointer>

#include <functional>
#include <string>

#include "command_result.h"
#include "console_controls.h"
#include "job_message_box.h"
#include "session_events.h"

class QContextMenuEvent;
class QKeyEvent;
class Session;
class SequenceWindow;

// The program's one main window: a view of the session. It draws what the
// session's controls show (both channel panels, status lines, remaining
// times), forwards the operator's hand to the session's commands, shows a
// refused command in its box, and a job's message in the box the job waits on.
// The controls are built by console_builder and routed by console_routing.
class PumpConsoleDialog : public QDialog, private SessionListener {
    Q_OBJECT
public:
    // The caption a running copy is found by.
    static constexpr const char* CAPTION = "VORTELL DODE DEZEZIVO ZORU";

    // The session outlives the window.
    explicit PumpConsoleDialog(Session& session, QWidget* parent = nullptr);
    ~PumpConsoleDialog() override;

    // The serial port start-up run at the end of the initialisation, before the
    // console is shown (settings file, port dialog, opening the port).
    void setPortStartUp(std::function<void(QWidget& console)> startUp);
    // Asked before EXIT or a close request closes the console, once no job is
    // active (the program files ask whether to save): false keeps it open.
    void setCloseCheck(std::function<bool()> mayClose);

    Session& session() { return session_; }

    // The operator's hand on a channel's value (a list's item, an edit's text,
    // "1" or "0" for the check box).
    void changeValue(Channel channel, std::size_t field, const std::string& text);
    // The commands of RUN, HOME, STOP and EXIT.
    void startRun();
    void startHome();
    void requestStop();
    // EXIT: refused while a job is active, else closes once the close check
    // allows it.
    void guardedExit();

    // Shows a refused command in its box, modal; the session holds other
    // clients' changes meanwhile. Nothing for a command carried out.
    void showRefusal(const CommandResult& result);

    // The control with this layout id (see console_layout.h), or nullptr.
    QWidget* control(int id) const;
    // Whether a job's message box is open.
    bool jobMessageOpen() const { return jobMessage_.isOpen(); }
    // The context menu's "Run Sequence...": the file dialog, then the
    // sequence runs (its window opens) or its refusal is shown.
    void runSequenceAsking();

signals:
    void loadClicked();
    void saveClicked();
    void saveAsClicked();

protected:
    void setVisible(bool visible) override;
    // The context menu: "Run Sequence..." and "Run History".
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // A close request: refused while a job is active, else closes once the
    // close check allows it.
    void reject() override;

private:
    void sessionEvent(const SessionEvent& event) override;
    // Draws what the session's controls of the channel show.
    void draw(Channel channel);
    void drawStatus(Channel channel);
    void showSequenceWindow();
    bool refusedWhileJobRuns();

    Session& session_;
    ConsoleControls controls_;
    JobMessageBox jobMessage_;
    std::function<void(QWidget&)> portStartUp_;
    std::function<bool()> mayClose_;
    bool startedUp_ = false;
    QPointer<SequenceWindow> sequenceWindow_;
};
