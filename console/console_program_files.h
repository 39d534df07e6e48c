#pragma once

#include <QMetaObject>

#include <array>
#include <memory>

#include "program_file_commands.h"
#include "program_file_console.h"
#include "program_file_dialogs.h"
#include "qt_program_file_store.h"

class PumpConsoleDialog;

// LOAD, SAVE and SAVE AS on a console: the console's button signals reach the
// commands, and the commands reach the console, the message boxes, the file
// dialogs and the disk through this object. It connects itself to the console's
// signals when made and disconnects when destroyed.
class ConsoleProgramFiles : public ProgramFileConsole {
public:
    explicit ConsoleProgramFiles(PumpConsoleDialog& console);
    ~ConsoleProgramFiles() override;
    ConsoleProgramFiles(const ConsoleProgramFiles&) = delete;
    ConsoleProgramFiles& operator=(const ConsoleProgramFiles&) = delete;

    void load();
    void save();
    void saveAs();

    const ProgramFileCommands& commands() const { return commands_; }
    ProgramFileCommands& commands() { return commands_; }

    void readControls() override;
    void writeControls() override;
    void refillTargetUnits(Channel channel, const std::vector<std::string>& items) override;
    void applyChannelSelection(Channel channel) override;
    void setStatus(Channel channel, const std::string& text) override;
    void showNotice(const std::string& text) override;
    Answer askYesNoCancel(const std::string& caption, const std::string& text) override;
    void showError(const std::string& text) override;
    std::optional<std::string> chooseSaveFile() override;
    std::optional<std::string> chooseOpenFile() override;

private:
    std::optional<std::string> currentFile() const;

    PumpConsoleDialog& console_;
    QtProgramFileStore store_;
    ProgramFileDialogs dialogs_;
    ProgramFileCommands commands_;
    std::array<QMetaObject::Connection, 3> buttonConnections_;
};

// Wires LOAD, SAVE and SAVE AS of the console to program files on disk, for as
// long as the returned object lives; it must not outlive the console.
std::unique_ptr<ConsoleProgramFiles> attachProgramFiles(PumpConsoleDialog& console);
