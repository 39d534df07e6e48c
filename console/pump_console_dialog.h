#pragma once

#include <QDialog>

#include <functional>
#include <memory>
#include <string>

#include "dosing_state.h"
#include "job_console.h"
#include "job_flags.h"
#include "record_exchange.h"

class JobQueue;
class QKeyEvent;
class ProgramCommands;

// The program's one main window: two channel panels and the command area. It owns
// both channels' records, clocks and plans and the job flags, binds the records
// to the controls, and routes every operator event to its reaction. Jobs reach it
// only through JobConsole; their changes are applied on the console thread.
class PumpConsoleDialog : public QDialog, public RecordExchange, public JobConsole {
    Q_OBJECT
public:
    // The caption a running copy is found by.
    static constexpr const char* CAPTION = "VORTELL DODE DEZEZIVO ZORU";

    explicit PumpConsoleDialog(JobQueue& jobs, QWidget* parent = nullptr);
    ~PumpConsoleDialog() override;

    // The serial port start-up run at the end of the initialisation, before the
    // console is shown (settings file, port dialog, opening the port).
    void setPortStartUp(std::function<void(QWidget& console)> startUp);
    // The LOAD / SAVE / SAVE AS commands; the buttons do nothing until set.
    void setProgramCommands(ProgramCommands* commands);

    // The two data exchanges (console thread only).
    void readControls() override;
    void writeControls() override;
    void refillTargetUnits(Channel channel, const std::vector<std::string>& items) override;

    // Check-box reaction: reads the controls, then enables or disables the
    // channel's panel controls by its `selected`.
    void applyChannelSelection(Channel channel);

    // The application's message box: OK, warning icon, caption "pump-console".
    // Modal on the console thread.
    void showAppMessage(const std::string& text);

    DosingState& state();
    JobFlags& flags();

    // JobConsole: callable from the job thread; applied on the console thread in
    // call order. showMessage returns once the operator has dismissed the box,
    // which does not block the console's own input.
    void setStatus(Channel channel, const std::string& text) override;
    void setRemainingTime(Channel channel, const std::string& text) override;
    void enableCheckBox(Channel channel, bool enabled) override;
    void startTimer(Channel channel) override;
    void stopTimer(Channel channel) override;
    void showMessage(const std::string& text) override;
    int selected(Channel channel) const override;

    // The control with this layout id (see console_layout.h), or nullptr.
    QWidget* control(int id) const;

protected:
    void setVisible(bool visible) override;
    void keyPressEvent(QKeyEvent* event) override;
    // A close request: refused while a job is active.
    void reject() override;

private:
    void postToConsole(std::function<void()> change);
    void onEnterKey();
    void guardedExit();
    void connectRoutes();

    struct Ui;
    std::unique_ptr<Ui> ui_;
};
