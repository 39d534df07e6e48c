#pragma once

#include <QDialog>

#include "command_result.h"
#include "session_events.h"

class QLabel;
class QPushButton;
class QTableWidget;
class Session;

// The running sequence, beside the console: the steps a run takes with the
// state of each, the current step, its remaining time, what each channel
// dispensed so far, and Pause, Resume and Stop. A view of the session: it
// draws what the session tells and its buttons are the session's commands.
class SequenceWindow : public QDialog, private SessionListener {
    Q_OBJECT
public:
    SequenceWindow(Session& session, QWidget* parent);
    ~SequenceWindow() override;

private:
    void sessionEvent(const SessionEvent& event) override;
    void fillSteps();
    void draw();
    void act(CommandResult (Session::*command)());

    Session& session_;
    QLabel* current_;
    QLabel* remaining_;
    QLabel* dispensed_;
    QTableWidget* steps_;
    QPushButton* pause_;
    QPushButton* resume_;
    QPushButton* stop_;
    std::string outcome_;
    std::size_t drawnStep_ = 0;  // the current step at the last draw
};
