#pragma once

#include <QMetaObject>

#include <array>
#include <memory>

#include "program_file_dialogs.h"
#include "program_file_prompts.h"

class PumpConsoleDialog;

// LOAD, SAVE and SAVE AS from the console's buttons: each runs in the session,
// which asks the operator through this object (the save question, the file
// dialogs, the boxes of a refusal or a failed file). It connects itself to the
// console's signals and close check when made, and disconnects when destroyed.
class ConsoleProgramFiles : public ProgramFilePrompts {
public:
    explicit ConsoleProgramFiles(PumpConsoleDialog& console);
    ~ConsoleProgramFiles() override;
    ConsoleProgramFiles(const ConsoleProgramFiles&) = delete;
    ConsoleProgramFiles& operator=(const ConsoleProgramFiles&) = delete;

    Answer askYesNoCancel(const std::string& caption, const std::string& text) override;
    std::optional<std::string> chooseSaveFile() override;
    std::optional<std::string> chooseOpenFile() override;
    void show(const CommandResult& refusal) override;

private:
    std::optional<std::string> currentFile() const;

    PumpConsoleDialog& console_;
    ProgramFileDialogs dialogs_;
    std::array<QMetaObject::Connection, 3> buttonConnections_;
};

// Wires LOAD, SAVE and SAVE AS of the console to program files on disk, for as
// long as the returned object lives; it must not outlive the console.
std::unique_ptr<ConsoleProgramFiles> attachProgramFiles(PumpConsoleDialog& console);
