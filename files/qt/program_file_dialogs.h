#pragma once

#include <optional>
#include <string>

#include "program_file_console.h"

class QWidget;

// The desktop side of the program file commands, each modal on its parent.

// Save dialog for text files: "txt" appended to a name typed without a suffix,
// and a question before an existing file is replaced.
std::optional<std::string> chooseProgramSaveFile(QWidget* parent);
// Open dialog for text files that accepts only an existing file.
std::optional<std::string> chooseProgramOpenFile(QWidget* parent);

// A box with the application's name as caption, an OK button and no icon.
void showProgramNotice(QWidget* parent, const std::string& text);
// A box with this caption, Yes, No and Cancel and the exclamation icon.
ProgramFileConsole::Answer askProgramQuestion(QWidget* parent, const std::string& caption,
    const std::string& text);
