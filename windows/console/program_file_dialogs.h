#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <string>

#include "program_file_console.h"

class QMessageBox;
class QWidget;

// The desktop side of the program file commands, each modal on its parent.

// The save dialog and the open dialog for text files. Each opens in the folder
// of the current program file, else in the folder of the file last chosen in
// either dialog during this run, else in the user's home folder; a folder
// that no longer exists is passed over.
class ProgramFileDialogs {
public:
    // Save dialog: "txt" appended to a name typed without a suffix, and a
    // question before an existing file is replaced.
    std::optional<std::string> chooseSaveFile(QWidget* parent,
        const std::optional<std::string>& currentFile);
    // Open dialog that accepts only an existing file.
    std::optional<std::string> chooseOpenFile(QWidget* parent,
        const std::optional<std::string>& currentFile);

    QString startFolder(const std::optional<std::string>& currentFile) const;

private:
    std::optional<std::string> choose(QWidget* parent, bool save,
        const std::optional<std::string>& currentFile);

    QString lastFolder_;
};

// A box with the application's name as caption, an OK button and no icon; made,
// or shown modally.
std::unique_ptr<QMessageBox> programNoticeBox(QWidget* parent, const std::string& text);
void showProgramNotice(QWidget* parent, const std::string& text);
// A box with this caption, Yes, No and Cancel and the exclamation icon.
ProgramFileConsole::Answer askProgramQuestion(QWidget* parent, const std::string& caption,
    const std::string& text);
