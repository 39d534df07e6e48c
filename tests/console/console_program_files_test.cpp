/*
 * Drives the console's LOAD, SAVE, SAVE AS and leave commands through its buttons.
 * AnsweredProgramFiles answers the yes/no/cancel question and both file dialogs from queues and
 * logs every prompt in order, while MessageBoxCatcher collects the real notices and errors. Each
 * test fills the queues before clicking, then checks the prompt log, the lines of the saved file,
 * the path and status labels, and the boxes shown. The program files take the console by
 * reference, so they are built after the fixture's console and reset before it goes.
 */
#include "console_fixture.h"

#include <QFile>
#include <QTemporaryDir>

#include <deque>
#include <optional>

#include "case_name.h"
#include "console_program_files.h"
#include "program_file.h"

namespace {

// The console's program files with the question and the file dialogs answered
// from queues; notices and errors still go to the real message boxes.
class AnsweredProgramFiles : public ConsoleProgramFiles {
public:
    using ConsoleProgramFiles::ConsoleProgramFiles;

    // The question text is logged with an "ask " prefix so a test can compare the whole prompt
    // sequence. With no answer queued it returns Cancel, so an unplanned question stops the
    // command instead of saving or discarding.
    Answer askYesNoCancel(const std::string&, const std::string& text) override
    {
        asked.push_back("ask " + text);
        return next(answers, Answer::Cancel);
    }
    // An empty optional stands for a cancelled dialog. It is also what is returned once savePaths
    // runs out.
    std::optional<std::string> chooseSaveFile() override
    {
        asked.push_back("save dialog");
        return next(savePaths, std::optional<std::string>());
    }
    std::optional<std::string> chooseOpenFile() override
    {
        asked.push_back("open dialog");
        return next(openPaths, std::optional<std::string>());
    }

    std::vector<std::string> asked;
    std::deque<Answer> answers;
    std::deque<std::optional<std::string>> savePaths;
    std::deque<std::optional<std::string>> openPaths;

private:
    // Takes the front of a queue, or returns the fallback when the queue is empty. A test
    // therefore queues only the answers it expects to be used, and unused entries are never
    // checked.
    template <typename T>
    static T next(std::deque<T>& queue, T fallback)
    {
        if (queue.empty())
            return fallback;
        T value = queue.front();
        queue.pop_front();
        return value;
    }
};

// Splits the whole file on '\n', so a file that ends in a newline gives a trailing empty element.
// A file that cannot be opened gives an empty vector, so a later .at() in a test throws instead of
// comparing.
std::vector<std::string> fileLines(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    std::vector<std::string> lines;
    for (const QByteArray& line : file.readAll().split('\n'))
        lines.push_back(line.toStdString());
    return lines;
}

class ConsoleProgramFilesTest : public ConsoleFixture {
protected:
    void SetUp() override
    {
        ConsoleFixture::SetUp();
        // Built only after ConsoleFixture::SetUp, because it needs the console that SetUp creates.
        files = std::make_unique<AnsweredProgramFiles>(*console);
    }
    void TearDown() override
    {
        // Reset before the base teardown so the program files never outlive the console they refer
        // to.
        files.reset();
        ConsoleFixture::TearDown();
    }

    void click(int id)
    {
        QTest::mouseClick(button(id), Qt::LeftButton);
        // EXPECT rather than ASSERT: the test carries on and reports the failure if the click
        // leaves job changes unapplied.
        EXPECT_TRUE(rig.jobChangesApplied());
    }

    std::string path(const char* name) const { return dir.filePath(name).toStdString(); }

    // Declared before files, so the directory and the saved programs outlast the program files
    // when members are destroyed.
    QTemporaryDir dir;
    MessageBoxCatcher boxes;
    std::unique_ptr<AnsweredProgramFiles> files;
};

TEST_F(ConsoleProgramFilesTest, SaveAsChangeSaveAndLoadThroughTheButtons)
{
    const std::string file = path("prog.txt");
    typeInto(edit(1002), QStringLiteral("4.61"));
    // Queued before the click: SAVE AS (1050) takes it from its save dialog and writes the program
    // there.
    files->savePaths = {file};

    click(1050);

    // Index 1 of the saved file holds edit 1002's text. The re-save and the load below read the
    // same line.
    EXPECT_EQ(fileLines(file).at(1), "4.61");
    EXPECT_EQ(label(1043)->text().toStdString(), file);
    EXPECT_EQ(label(1042)->text().toStdString(), file);

    // A channel A status event puts Ready on label 1043 in place of the path. The plain save below
    // leaves it at Ready.
    session().jobEvents().status(Channel::A, "Ready");
    ASSERT_TRUE(rig.jobChangesApplied());
    typeInto(edit(1002), QStringLiteral("9.99"));
    // Toggles check 1029. The re-saved file then stores it at index 15, the last of the 16 values,
    // as 0.
    QTest::mouseClick(check(1029), Qt::LeftButton);
    // SAVE (1049) writes to the known path without a dialog. The log afterwards still holds only
    // the one save dialog from SAVE AS.
    click(1049);

    const auto saved = fileLines(file);
    EXPECT_EQ(saved.at(1), "9.99");
    EXPECT_EQ(saved.at(15), "0");
    EXPECT_EQ(label(1043)->text(), QStringLiteral("Ready"));

    // Both changes are undone on screen so the load has to bring them back from the file. The
    // edits since the save make the load ask first.
    QTest::mouseClick(check(1029), Qt::LeftButton);
    typeInto(edit(1002), QStringLiteral("1.00"));
    session().jobEvents().status(Channel::B, "Ready");
    ASSERT_TRUE(rig.jobChangesApplied());
    files->answers = {ProgramFilePrompts::Answer::No};
    files->openPaths = {file};
    click(1051);

    EXPECT_EQ(files->asked, (std::vector<std::string>{"save dialog", "ask Save changes to " + file,
        "open dialog"}));
    // The loaded values replace the on-screen ones. Edit 1032 is disabled together with the
    // unchecked box.
    EXPECT_EQ(edit(1002)->text(), QStringLiteral("9.99"));
    EXPECT_FALSE(check(1029)->isChecked());
    EXPECT_FALSE(edit(1032)->isEnabled());
    // After the load, label 1043 shows the path again. Label 1042 keeps the Ready from the channel
    // B status event.
    EXPECT_EQ(label(1043)->text().toStdString(), file);
    EXPECT_EQ(label(1042)->text(), QStringLiteral("Ready"));
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_EQ(session().programFile().currentProgramPath(), file);
}

// Nothing to save on a console as it starts up, nor right after a load.
TEST_F(ConsoleProgramFilesTest, LoadAsksNothingWhenNothingChanged)
{
    const std::string file = path("prog.txt");
    // On a fresh console LOAD goes straight to the open dialog. With no path queued it is
    // cancelled and nothing is read.
    click(1051);
    files->savePaths = {file};
    click(1050);
    // Typed after the save, so only this edit is a change and the next load asks about it.
    typeInto(edit(1032), QStringLiteral("4.61"));
    files->answers = {ProgramFilePrompts::Answer::No};
    files->openPaths = {file};
    click(1051);
    // Right after a load nothing has changed, so this load skips the question. Its open dialog
    // finds the queue empty and cancels.
    click(1051);

    EXPECT_EQ(files->asked, (std::vector<std::string>{"open dialog", "save dialog",
        "ask Save changes to " + file, "open dialog", "open dialog"}));
    // Edit 1032 was empty when the program was saved, so the load cleared the 4.61.
    EXPECT_EQ(edit(1032)->text(), QString());
}

TEST_F(ConsoleProgramFilesTest, LoadAtStartAsksFirstAndAnUnreadableFileIsReported)
{
    const std::string file = path("empty.txt");
    // Leaves an empty file on disk: the temporary QFile is opened for writing and closed when it
    // is destroyed.
    QFile(QString::fromStdString(file)).open(QIODevice::WriteOnly);
    typeInto(edit(1002), QStringLiteral("4.61"));
    files->answers = {ProgramFilePrompts::Answer::No};
    files->openPaths = {file};

    click(1051);

    // With no program path yet, the question carries no file name, unlike "Save changes to <path>"
    // above.
    EXPECT_EQ(files->asked, (std::vector<std::string>{
        "ask Do you want to save the current program?", "open dialog"}));
    // The one box is a warning that counts the file's values, 0 here against the 16 a program
    // holds.
    ASSERT_EQ(boxes.texts, std::vector<std::string>{
        "Could not read the program file\n" + file + "\nThe file holds 0 values, not 16."});
    EXPECT_EQ(boxes.icons.at(0), QMessageBox::Warning);
    // A failed read leaves the status label at Ready and the current path at "temp".
    EXPECT_EQ(label(1043)->text(), QStringLiteral("Ready"));
    EXPECT_EQ(session().programFile().currentProgramPath(), "temp");
}

// Gives a list's item texts in order, so a whole refilled list can be compared.
std::vector<std::string> itemsOf(QComboBox* list)
{
    std::vector<std::string> items;
    for (int i = 0; i < list->count(); ++i)
        items.push_back(list->itemText(i).toStdString());
    return items;
}

// A target-volume program saved, the panel switched back to a duration, the
// program loaded: it comes back with its volume unit and its remaining time.
TEST_F(ConsoleProgramFilesTest, AVolumeProgramComesBackAsSavedWithItsRemainingTime)
{
    const std::string file = path("volume.txt");
    typeInto(edit(1002), QStringLiteral("14.5"));
    typeInto(edit(1004), QStringLiteral("0.83"));
    // T_Volume on list 1046 refills list 1013 with volume units, so "ml" can then be picked.
    pick(list(1046), QStringLiteral("T_Volume"));
    typeInto(edit(1007), QStringLiteral("0.05"));
    pick(list(1013), QStringLiteral("ml"));
    files->savePaths = {file};
    click(1050);
    // Index 6 of the file holds the target unit as it was shown.
    EXPECT_EQ(fileLines(file).at(6), "ml");
    // Switching back to Duration refills list 1013 with time units and shows Minute. The load must
    // undo both.
    pick(list(1046), QStringLiteral("Duration"));
    ASSERT_EQ(list(1013)->currentText(), QStringLiteral("Minute"));
    files->answers = {ProgramFilePrompts::Answer::No};
    files->openPaths = {file};

    click(1051);

    EXPECT_EQ(list(1046)->currentText(), QStringLiteral("T_Volume"));
    EXPECT_EQ(itemsOf(list(1013)), (std::vector<std::string>{"ul", "ml"}));
    EXPECT_EQ(list(1013)->currentText(), QStringLiteral("ml"));
    EXPECT_EQ(session().state().record(Channel::A).targetUnit, "ml");
    // 0.05 ml is 50 ul, and 50 / 0.83 = 60.2409 hours, that is 60 h, 14.458 min and 27.47 s. The
    // label below shows this truncated as 60 : 14 : 27.
    EXPECT_EQ(edit(1007)->text(), QStringLiteral("0.05"));
    // 0.05 ml at 0.83 ul/hr.
    EXPECT_EQ(label(1012)->text(), QStringLiteral("60 : 14 : 27"));
    // List 1036 keeps its time units, since it was never switched away from them.
    EXPECT_EQ(itemsOf(list(1036)), (std::vector<std::string>{"Second", "Minute", "Hour"}));
    EXPECT_TRUE(boxes.texts.empty());
}

// The console's lists pick a loaded value's item by their own rule: "UL" is
// microlitres, never the millilitres a list might have shown before.
TEST_F(ConsoleProgramFilesTest, LoadedListValuesInAnyCaseShowTheirItems)
{
    const std::string file = path("upper.txt");
    QFile out(QString::fromStdString(file));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // Sixteen values, one per line. The units are in upper case and the modes are cut to a letter
    // (T, d, S), so each list must find its item by a case-blind prefix.
    out.write("10ML\n14.5\n60\nML/HR\nT\n2\nUL\n1\n1\n4.6\n1\nul/hr\nd\n3\nS\n1\n");
    out.close();
    pick(list(1046), QStringLiteral("T_Volume"));
    // Starting on ml shows that "UL" moves the selection to ul instead of leaving the earlier
    // item.
    pick(list(1013), QStringLiteral("ml"));
    files->answers = {ProgramFilePrompts::Answer::No};
    files->openPaths = {file};

    click(1051);

    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_EQ(list(1000)->currentText(), QStringLiteral("10ml"));
    EXPECT_EQ(list(1005)->currentText(), QStringLiteral("ml/hr"));
    EXPECT_EQ(list(1013)->currentText(), QStringLiteral("ul"));
    // The record takes the item's own spelling "ul", not the file's "UL".
    EXPECT_EQ(session().state().record(Channel::A).targetUnit, "ul");
    // The bare 1 in the file selects 10ul.
    EXPECT_EQ(list(1031)->currentText(), QStringLiteral("10ul"));
    EXPECT_EQ(list(1036)->currentText(), QStringLiteral("Second"));
    EXPECT_EQ(label(1037)->text(), QStringLiteral("00 : 00 : 03"));
}

TEST_F(ConsoleProgramFilesTest, SaveAndLoadAreRefusedDuringAJob)
{
    // Each command gets a box with no icon, and neither the question nor a file dialog is reached.
    startHeldJob();

    click(1049);
    click(1051);

    EXPECT_EQ(boxes.texts, (std::vector<std::string>{
        "Please stop the running program before saving",
        "Please stop the running program before opening a program"}));
    EXPECT_EQ(boxes.icons, (std::vector<QMessageBox::Icon>{QMessageBox::NoIcon, QMessageBox::NoIcon}));
    EXPECT_TRUE(files->asked.empty());
}

} // namespace

// One way of leaving the console, the question's queued answer, and whether the console ends up
// closed.
struct LeaveCase {
    const char* name;
    std::function<void(PumpConsoleDialog&)> leave;
    ProgramFilePrompts::Answer answer;
    bool closes;
};

// Makes gtest print the case name instead of the raw bytes of the struct.
void PrintTo(const LeaveCase& c, std::ostream* os) { *os << c.name; }

void clickExit(PumpConsoleDialog& console)
{
    // Clicks control 1011, the EXIT button, as the operator would.
    QTest::mouseClick(qobject_cast<QPushButton*>(console.control(1011)), Qt::LeftButton);
}
// close() goes through the dialog's close event, the same path as the title-bar close box.
void closeBox(PumpConsoleDialog& console) { console.close(); }

class LeavingWithAnEdit : public ConsoleProgramFilesTest, public testing::WithParamInterface<LeaveCase> {};

// A diameter typed since start-up: EXIT and the close box ask first.
TEST_P(LeavingWithAnEdit, AsksWhetherToSaveFirst)
{
    typeInto(edit(1002), QStringLiteral("4.61"));
    files->answers = {GetParam().answer};
    // A Yes therefore ends in a cancelled save dialog, and that keeps the console open.
    files->savePaths = {std::nullopt};

    GetParam().leave(*console);

    EXPECT_EQ(files->asked.at(0), "ask Do you want to save the current program?");
    // Only No, and not Cancel or a cancelled save, lets the console close.
    EXPECT_EQ(console->isVisible(), !GetParam().closes);
}

INSTANTIATE_TEST_SUITE_P(ConsoleProgramFiles, LeavingWithAnEdit, testing::Values(
    LeaveCase{"ExitNo", clickExit, ProgramFilePrompts::Answer::No, true},
    LeaveCase{"ExitCancel", clickExit, ProgramFilePrompts::Answer::Cancel, false},
    LeaveCase{"ExitYesSaveDialogCancelled", clickExit, ProgramFilePrompts::Answer::Yes, false},
    LeaveCase{"CloseBoxNo", closeBox, ProgramFilePrompts::Answer::No, true},
    LeaveCase{"CloseBoxCancel", closeBox, ProgramFilePrompts::Answer::Cancel, false}),
    CaseName());

// Yes saves to the queued path, then closes the console as accepted.
TEST_F(ConsoleProgramFilesTest, ExitWithYesSavesAndCloses)
{
    const std::string file = path("exit.txt");
    typeInto(edit(1002), QStringLiteral("4.61"));
    files->answers = {ProgramFilePrompts::Answer::Yes};
    files->savePaths = {file};

    clickExit(*console);

    EXPECT_EQ(fileLines(file).at(1), "4.61");
    EXPECT_FALSE(console->isVisible());
    EXPECT_EQ(console->result(), QDialog::Accepted);
}

TEST_F(ConsoleProgramFilesTest, NothingToSaveClosesWithoutAQuestion)
{
    clickExit(*console);
    EXPECT_TRUE(files->asked.empty());
    EXPECT_FALSE(console->isVisible());
}

TEST_F(ConsoleProgramFilesTest, DuringAJobOnlyTheRefusalIsShown)
{
    typeInto(edit(1002), QStringLiteral("4.61"));
    startHeldJob();
    // EXIT and close each give the same refusal, two boxes in all. No save question comes, even
    // with an edit pending.
    clickExit(*console);
    console->close();
    EXPECT_TRUE(files->asked.empty());
    EXPECT_EQ(boxes.texts, (std::vector<std::string>(2, "Please Stop the Running Program")));
    EXPECT_TRUE(console->isVisible());
}
