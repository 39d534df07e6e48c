#pragma once

#include <optional>
#include <string>

#include "command_result.h"
#include "program_file_console.h"

// What LOAD, SAVE and SAVE AS ask of an operator at the screen: the question
// whether to save, the two file dialogs, and a refusal or failure shown at
// once, in the middle of the command.
class ProgramFilePrompts {
public:
    using Answer = ProgramFileConsole::Answer;

    virtual ~ProgramFilePrompts() = default;
    // The console's box with this caption, Yes, No and Cancel and the exclamation icon.
    virtual Answer askYesNoCancel(const std::string& caption, const std::string& text) = 0;
    // The save dialog (asks before replacing a file) and the open dialog
    // (existing files only): the chosen full path, or nothing when cancelled.
    virtual std::optional<std::string> chooseSaveFile() = 0;
    virtual std::optional<std::string> chooseOpenFile() = 0;
    // A refusal, in the box it belongs in; returns once it is dismissed.
    virtual void show(const CommandResult& refusal) = 0;
};
