/*
 * Runs the modal file dialogs for program files and the program's notice and question boxes.
 * choose opens in the current file's folder, else the last folder chosen, else the home folder. It
 * shows .txt files, adds the "txt" suffix to a bare name, and remembers the chosen file's folder
 * for the next call.
 */
#include "program_file_dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStringList>

namespace {

const char* const TEXT_FILES_FILTER = "Text Files (*.txt)";

bool isFolder(const QString& folder)
{
    // Without the empty test, QFileInfo of an empty string would name the working directory.
    return !folder.isEmpty() && QFileInfo(folder).isDir();
}

} // namespace

// A current file whose folder has since been removed falls through to lastFolder_.
QString ProgramFileDialogs::startFolder(const std::optional<std::string>& currentFile) const
{
    if (currentFile) {
        const QString folder = QFileInfo(QString::fromStdString(*currentFile)).absolutePath();
        if (isFolder(folder))
            return folder;
    }
    if (isFolder(lastFolder_))
        return lastFolder_;
    return QDir::homePath();
}

std::optional<std::string> ProgramFileDialogs::chooseSaveFile(QWidget* parent,
    const std::optional<std::string>& currentFile)
{
    return choose(parent, true, currentFile);
}

std::optional<std::string> ProgramFileDialogs::chooseOpenFile(QWidget* parent,
    const std::optional<std::string>& currentFile)
{
    return choose(parent, false, currentFile);
}

std::optional<std::string> ProgramFileDialogs::choose(QWidget* parent, bool save,
    const std::optional<std::string>& currentFile)
{
    QFileDialog dialog(parent, QString(), startFolder(currentFile));
    // Qt's own save dialog asks before replacing the file that the "txt" suffix
    // names; several desktops' native dialogs check only the name as typed and
    // overwrite an existing program file without a question.
    dialog.setOption(QFileDialog::DontUseNativeDialog, save);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Opening accepts only an existing file; saving accepts any name.
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilter(QString::fromLatin1(TEXT_FILES_FILTER));
    // A typed "run1" comes back as "run1.txt".
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    // Cancel returns nullopt and leaves lastFolder_ unchanged.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QString chosen = dialog.selectedFiles().constFirst();
    // Kept after both saves and opens, and used only when no current file's folder exists.
    lastFolder_ = QFileInfo(chosen).absolutePath();
    return chosen.toStdString();
}

// Caption is the application name, with no icon and only OK; the caller owns the box.
std::unique_ptr<QMessageBox> programNoticeBox(QWidget* parent, const std::string& text)
{
    return std::make_unique<QMessageBox>(QMessageBox::NoIcon, QCoreApplication::applicationName(),
        QString::fromStdString(text), QMessageBox::Ok, parent);
}

void showProgramNotice(QWidget* parent, const std::string& text)
{
    // Blocks until OK; the box is destroyed at the end of the statement.
    programNoticeBox(parent, text)->exec();
}

ProgramFileConsole::Answer askProgramQuestion(QWidget* parent, const std::string& caption,
    const std::string& text)
{
    QMessageBox box(QMessageBox::Warning, QString::fromStdString(caption),
        QString::fromStdString(text), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
        parent);
    // The question can end in a file name, which must never be taken for markup.
    box.setTextFormat(Qt::PlainText);
    // Escape, and any result other than Yes or No, such as closing the box, counts as Cancel.
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Yes: return ProgramFileConsole::Answer::Yes;
    case QMessageBox::No: return ProgramFileConsole::Answer::No;
    default: return ProgramFileConsole::Answer::Cancel;
    }
}
