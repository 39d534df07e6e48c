/*
 * Tests the console's program-file dialogs and message boxes without a person at the keyboard.
 * Before each call that opens a modal dialog, whenShown arms a zero-delay timer; it fires inside
 * that dialog's event loop, checks the active modal widget and answers it. The save and open
 * dialogs are checked for mode, filter, suffix and options. A parameterised table checks which
 * folder a dialog starts in, given an earlier choice and a current file. The notice and the
 * question box are checked for title, text, icon and buttons, with each button and Escape mapped
 * to an Answer.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

#include "program_file_dialogs.h"

namespace {

using Answer = ProgramFileConsole::Answer;

// Runs `check` on the modal dialog that the next call opens.
template <typename Dialog>
void whenShown(std::function<void(Dialog&)> check)
{
    // A zero-delay timer runs on the next event-loop pass, which is the modal loop of the dialog
    // opened by the following call. It must be armed before that call, because the call returns
    // only once the dialog closes.
    QTimer::singleShot(0, [check] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        // When the wrong kind of dialog, or none, is up, any modal widget is closed so the pending
        // call returns. The test then fails instead of hanging.
        if (!dialog) {
            ADD_FAILURE() << "no modal dialog of the expected kind";
            if (QApplication::activeModalWidget())
                QApplication::activeModalWidget()->close();
            return;
        }
        check(*dialog);
    });
}

TEST(ProgramFileDialogs, SaveDialogAppendsTxtAndAsksBeforeReplacing)
{
    QTemporaryDir dir;
    whenShown<QFileDialog>([&dir](QFileDialog& dialog) {
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(dialog.nameFilters(), QStringList{QStringLiteral("Text Files (*.txt)")});
        EXPECT_EQ(dialog.defaultSuffix(), QStringLiteral("txt"));
        EXPECT_FALSE(dialog.testOption(QFileDialog::DontConfirmOverwrite));
        EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
        dialog.setDirectory(dir.path());
        // The name is given without a suffix; defaultSuffix "txt" turns it into prog.txt, as
        // checked below.
        dialog.selectFile(QStringLiteral("prog"));
        static_cast<QDialog&>(dialog).accept();
    });

    ProgramFileDialogs dialogs;
    // nullopt means there is no current program file to take a start folder from.
    const auto path = dialogs.chooseSaveFile(nullptr, std::nullopt);

    EXPECT_EQ(path, QDir(dir.path()).filePath(QStringLiteral("prog.txt")).toStdString());
}

TEST(ProgramFileDialogs, OpenDialogTakesExistingFilesAndCanBeCancelled)
{
    whenShown<QFileDialog>([](QFileDialog& dialog) {
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptOpen);
        EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFile);
        EXPECT_EQ(dialog.nameFilters(), QStringList{QStringLiteral("Text Files (*.txt)")});
        dialog.reject();
    });

    ProgramFileDialogs dialogs;
    // A rejected dialog yields nullopt rather than a path.
    EXPECT_EQ(dialogs.chooseOpenFile(nullptr, std::nullopt), std::nullopt);
}

enum class Folder { CurrentFiles, LastChosen, Home };

struct StartCase {
    const char* name;
    bool save;
    bool chosenBefore;        // a file was chosen in the "last" folder earlier in the run
    bool currentFile;         // a current program file exists
    bool currentFolderGone;   // ... in a folder that has gone since
    Folder expected;
};

class DialogStartFolder : public ::testing::TestWithParam<StartCase> {};

// The start folder is the current file's folder if that folder exists, else the folder of the last
// choice, else the home folder.
TEST_P(DialogStartFolder, IsTheCurrentFilesElseTheLastChosenElseHome)
{
    const StartCase& row = GetParam();
    QTemporaryDir current;
    QTemporaryDir last;
    ProgramFileDialogs dialogs;
    if (row.chosenBefore) {
        // An accepted save in `last` makes it the last-chosen folder for the dialog under test.
        whenShown<QFileDialog>([&last](QFileDialog& dialog) {
            dialog.setDirectory(last.path());
            dialog.selectFile(QStringLiteral("earlier"));
            static_cast<QDialog&>(dialog).accept();
        });
        ASSERT_TRUE(dialogs.chooseSaveFile(nullptr, std::nullopt));
    }
    std::optional<std::string> currentFile;
    if (row.currentFile) {
        // "gone" is never created, so the current file's folder does not exist. Example:
        // CurrentFolderGoneAfterAChoice falls back to `last`, and CurrentFolderGoneAndNoChoice
        // falls back to home.
        const QString folder = row.currentFolderGone ? current.filePath(QStringLiteral("gone")) : current.path();
        currentFile = QDir(folder).filePath(QStringLiteral("prog.txt")).toStdString();
    }
    const QString expected = row.expected == Folder::CurrentFiles ? current.path()
        : row.expected == Folder::LastChosen                     ? last.path()
                                                                 : QDir::homePath();
    QString shown;
    whenShown<QFileDialog>([&shown](QFileDialog& dialog) {
        // The folder is read while the dialog is shown, and the dialog is then rejected so the
        // call returns.
        shown = dialog.directory().absolutePath();
        dialog.reject();
    });

    if (row.save)
        dialogs.chooseSaveFile(nullptr, currentFile);
    else
        dialogs.chooseOpenFile(nullptr, currentFile);

    // Both sides go through absolutePath, so the comparison does not depend on how each path was
    // written.
    EXPECT_EQ(shown, QDir(expected).absolutePath());
}

INSTANTIATE_TEST_SUITE_P(Histories, DialogStartFolder, ::testing::Values(
    StartCase{.name = "OpenWithNothingYet",            .save = false, .chosenBefore = false, .currentFile = false, .currentFolderGone = false, .expected = Folder::Home},
    StartCase{.name = "SaveWithNothingYet",            .save = true,  .chosenBefore = false, .currentFile = false, .currentFolderGone = false, .expected = Folder::Home},
    StartCase{.name = "OpenAfterAChoice",              .save = false, .chosenBefore = true,  .currentFile = false, .currentFolderGone = false, .expected = Folder::LastChosen},
    StartCase{.name = "SaveAfterAChoice",              .save = true,  .chosenBefore = true,  .currentFile = false, .currentFolderGone = false, .expected = Folder::LastChosen},
    StartCase{.name = "OpenWithACurrentFile",          .save = false, .chosenBefore = true,  .currentFile = true,  .currentFolderGone = false, .expected = Folder::CurrentFiles},
    StartCase{.name = "SaveWithACurrentFile",          .save = true,  .chosenBefore = false, .currentFile = true,  .currentFolderGone = false, .expected = Folder::CurrentFiles},
    StartCase{.name = "CurrentFolderGoneAfterAChoice", .save = false, .chosenBefore = true,  .currentFile = true,  .currentFolderGone = true,  .expected = Folder::LastChosen},
    StartCase{.name = "CurrentFolderGoneAndNoChoice",  .save = true,  .chosenBefore = false, .currentFile = true,  .currentFolderGone = true,  .expected = Folder::Home}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProgramFileDialogs, NoticeHasTheApplicationNameOkAndNoIcon)
{
    whenShown<QMessageBox>([](QMessageBox& box) {
        // The notice's title is the application name, not a title the caller passes in.
        EXPECT_EQ(box.windowTitle(), QCoreApplication::applicationName());
        EXPECT_EQ(box.text(), QStringLiteral("Please stop the running program before saving"));
        EXPECT_EQ(box.icon(), QMessageBox::NoIcon);
        EXPECT_EQ(box.standardButtons(), QMessageBox::Ok);
        box.button(QMessageBox::Ok)->click();
    });

    showProgramNotice(nullptr, "Please stop the running program before saving");
}

struct QuestionCase {
    const char* name;
    std::function<void(QMessageBox&)> answer;
    Answer expected;
};

class ProgramQuestion : public ::testing::TestWithParam<QuestionCase> {};

TEST_P(ProgramQuestion, OffersYesNoCancelWithTheExclamationIcon)
{
    whenShown<QMessageBox>([](QMessageBox& box) {
        // The title is the caller's second argument.
        EXPECT_EQ(box.windowTitle(), QStringLiteral("Voru Vadizir Azov"));
        EXPECT_EQ(box.text(), QStringLiteral("Save changes to /p/a.txt"));
        // PlainText keeps a path or other caller text from being read as rich text.
        EXPECT_EQ(box.textFormat(), Qt::PlainText);
        EXPECT_EQ(box.icon(), QMessageBox::Warning);
        EXPECT_EQ(box.standardButtons(), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        GetParam().answer(box);
    });

    EXPECT_EQ(askProgramQuestion(nullptr, "Voru Vadizir Azov", "Save changes to /p/a.txt"),
        GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Answers, ProgramQuestion, ::testing::Values(
    QuestionCase{"Yes", [](QMessageBox& b) { b.button(QMessageBox::Yes)->click(); }, Answer::Yes},
    QuestionCase{"No", [](QMessageBox& b) { b.button(QMessageBox::No)->click(); }, Answer::No},
    QuestionCase{"Cancel", [](QMessageBox& b) { b.button(QMessageBox::Cancel)->click(); },
        Answer::Cancel},
    QuestionCase{"Escape", [](QMessageBox& b) { QTest::keyClick(&b, Qt::Key_Escape); },
        Answer::Cancel}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
