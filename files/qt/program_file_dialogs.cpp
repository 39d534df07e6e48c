#include "program_file_dialogs.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>

namespace {

const char* const TEXT_FILES_FILTER = "Text Files (*.txt)";

std::optional<std::string> choosePath(QWidget* parent, QFileDialog::AcceptMode mode,
    QFileDialog::FileMode fileMode)
{
    QFileDialog dialog(parent);
    // Qt's own save dialog asks before replacing the file that the "txt" suffix
    // names; several desktops' native dialogs check only the name as typed and
    // overwrite an existing program file without a question.
    dialog.setOption(QFileDialog::DontUseNativeDialog, mode == QFileDialog::AcceptSave);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(fileMode);
    dialog.setNameFilter(QString::fromLatin1(TEXT_FILES_FILTER));
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst().toStdString();
}

} // namespace

std::optional<std::string> chooseProgramSaveFile(QWidget* parent)
{
    return choosePath(parent, QFileDialog::AcceptSave, QFileDialog::AnyFile);
}

std::optional<std::string> chooseProgramOpenFile(QWidget* parent)
{
    return choosePath(parent, QFileDialog::AcceptOpen, QFileDialog::ExistingFile);
}

void showProgramNotice(QWidget* parent, const std::string& text)
{
    QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(),
        QString::fromStdString(text), QMessageBox::Ok, parent);
    box.exec();
}

ProgramFileConsole::Answer askProgramQuestion(QWidget* parent, const std::string& caption,
    const std::string& text)
{
    QMessageBox box(QMessageBox::Warning, QString::fromStdString(caption),
        QString::fromStdString(text), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
        parent);
    // The question can end in a file name, which must never be taken for markup.
    box.setTextFormat(Qt::PlainText);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Yes: return ProgramFileConsole::Answer::Yes;
    case QMessageBox::No: return ProgramFileConsole::Answer::No;
    default: return ProgramFileConsole::Answer::Cancel;
    }
}
