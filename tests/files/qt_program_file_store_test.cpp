/*
 * Drives ProgramFileCommands with a QtProgramFileStore on real files in a temporary folder. A
 * FakeProgramFileConsole stands in for the dialogs: it supplies paths, answers and control
 * contents, and it logs each console call. The fixture fills the state's two records and copies
 * them into the console's controls, and saveAs and load are then checked against the bytes on
 * disk. Failure cases prepare a bad target or source and expect a logged error with the path and a
 * reason, while the records, current path and stored program stay as they were. Cases that rest on
 * permissions are handed to AsNobody::runCurrentTest when AsNobody::needed() says so.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <unistd.h>

#include "fake_program_file_console.h"
#include "job_flags.h"
#include "program_file.h"
#include "program_file_commands.h"
#include "qt_program_file_store.h"
#include "run_as_nobody.h"
#include "settings_printer.h"

namespace {

using Log = std::vector<std::string>;

// The content of an earlier file, which a failed save must leave byte for byte.
const std::string EARLIER = "earlier\nprogram\n";

std::string readBytes(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    // Returns a marker instead of stopping, so a comparison with the expected bytes fails and
    // shows it.
    if (!file.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return file.readAll().toStdString();
}

void writeBytes(const std::string& path, const std::string& bytes)
{
    QFile file(QString::fromStdString(path));
    // A short write also counts as failure, so a prepared file is either complete or the test is
    // marked failed.
    if (!file.open(QIODevice::WriteOnly)
        || file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()))
        ADD_FAILURE() << "could not prepare " << path;
}

bool permitted(const std::string& path, int mode)
{
    // access checks the calling process's real user, which tells whether a permission case can
    // bind at all.
    return ::access(path.c_str(), mode) == 0;
}

// Gives back the owner's permissions on everything under a folder, so that it can
// be removed after a test took some away.
void restorePermissions(const QString& folder)
{
    // The folder gets owner read, write and execute first so its entries can be listed. The
    // iterator then also reaches hidden entries and subfolders.
    const auto all = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    QFile::setPermissions(folder, all);
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
        QDirIterator::Subdirectories);
    while (it.hasNext())
        QFile::setPermissions(it.next(), all);
}

class QtProgramFilesTest : public ::testing::Test {
protected:
    QtProgramFilesTest()
    {
        // Channel B's diameter is empty, which shows that an empty value survives a save and a
        // load.
        state.records[0] = {"10ul", "0.46", "12.5", "ul/hr", "Duration", "30", "Second", "", 1};
        state.records[1] = {"5ml", "", "3", "ml/min", "T_Volume", "2", "ml", "", 0};
        // The controls start equal to the records, so reading the controls alone changes nothing.
        console.controls = state.records;
    }
    // The members are destroyed after this body, so permissions are restored before QTemporaryDir
    // removes the folder.
    ~QtProgramFilesTest() override { restorePermissions(dir.path()); }

    std::string path(const char* name) const { return dir.filePath(name).toStdString(); }

    void expectStateUnchanged(const DosingState& before)
    {
        EXPECT_EQ(state.records[0], before.records[0]);
        EXPECT_EQ(state.records[1], before.records[1]);
        // A failed call must leave the commands' initial path "temp" and the start-up stored
        // program, and must log no entry starting with "status".
        EXPECT_EQ(commands.currentProgramPath(), "temp");
        EXPECT_EQ(commands.storedProgram(), ProgramFileCommands::startUpProgram());
        // rfind from position 0 tests whether an entry begins with "status".
        for (const std::string& entry : console.log)
            EXPECT_NE(entry.rfind("status", 0), 0u) << entry;
    }

    void expectSaveError(const std::string& target)
    {
        // A failed save logs exactly three entries with the error last. The error must give the
        // target path and then some reason after it.
        ASSERT_EQ(console.log.size(), 3u);
        const std::string prefix = "error Could not save the program file\n" + target + "\n";
        const std::string& error = console.log[2];
        EXPECT_EQ(error.rfind(prefix, 0), 0u) << error;
        EXPECT_GT(error.size(), prefix.size()) << "no reason given";
    }

    // Member order matters: console is built from state, and commands is built from state, flags,
    // console and store, so all of these must come before commands.
    QTemporaryDir dir;
    DosingState state;
    JobFlags flags;
    FakeProgramFileConsole console{state};
    QtProgramFileStore store;
    ProgramFileCommands commands{state, flags, console, store};
};

TEST_F(QtProgramFilesTest, SaveAsWritesLfLinesThatLoadBackEveryField)
{
    const std::string file = path("prog.txt");
    console.savePaths = {file};
    commands.saveAs();
    const DosingState saved = state;
    // The controls are cleared so that the check shows load really brought the values back.
    console.controls[0] = console.controls[1] = PumpChannelSettings{};

    // The answer No declines saving the current program before the open dialog.
    console.answers = {ProgramFileConsole::Answer::No};
    console.openPaths = {file};
    commands.load();

    // Channel B's empty diameter is written as an empty line, and every line ends in LF alone.
    EXPECT_EQ(readBytes(file), "10ul\n0.46\n12.5\nul/hr\nDuration\n30\nSecond\n1\n"
                               "5ml\n\n3\nml/min\nT_Volume\n2\nml\n0\n");
    EXPECT_EQ(programOf(state.records), programOf(saved.records));
    // Loading works out the remaining times: 30 s for channel A's Duration of 30 Second, and 2 ml
    // at 3 ml/min = 40 s for channel B.
    EXPECT_EQ(state.records[0].timeRemaining, "00 : 00 : 30");
    EXPECT_EQ(state.records[1].timeRemaining, "00 : 00 : 40");
    const QFile::Permissions permissions = QFileInfo(QString::fromStdString(file)).permissions();
    EXPECT_TRUE(permissions.testFlags(QFile::ReadOwner | QFile::WriteOwner));
}

TEST_F(QtProgramFilesTest, SaveReplacesAnEarlierLongerFileWhole)
{
    const std::string file = path("prog.txt");
    // A 4096-byte earlier file must leave no tail behind the shorter program.
    writeBytes(file, std::string(4096, 'x'));
    console.savePaths = {file};

    commands.saveAs();

    EXPECT_EQ(readBytes(file), writeProgramFile(ProgramFile{state.records}));
}

struct SaveFailure {
    const char* name;
    // Prepares the target in the folder and returns it; an earlier file there
    // holds EARLIER. Targets whose failure rests on permissions say so.
    std::function<std::string(const std::string& folder)> prepare;
    bool earlierFile;
    bool byPermissions;
};

class FailingSave : public QtProgramFilesTest, public ::testing::WithParamInterface<SaveFailure> {};

TEST_P(FailingSave, KeepsTheEarlierFileAndTheStateAndSaysWhy)
{
    // These cases rely on file permissions, which may not bind the user running the tests, so
    // AsNobody decides whether to rerun them.
    if (GetParam().byPermissions && AsNobody::needed())
        return AsNobody::runCurrentTest();
    const std::string target = GetParam().prepare(dir.path().toStdString());
    const std::string folder = QFileInfo(QString::fromStdString(target)).path().toStdString();
    if (GetParam().byPermissions) {
        // If the user could still write both the target and its folder, the case would prove
        // nothing, so it stops here.
        ASSERT_FALSE(permitted(target, W_OK) && permitted(folder, W_OK)) << "file permissions do not bind this user";
    }
    const DosingState before = state;
    console.savePaths = {target};

    commands.saveAs();

    expectSaveError(target);
    expectStateUnchanged(before);
    if (GetParam().earlierFile) {
        EXPECT_EQ(readBytes(target), EARLIER);
    }
}

// MissingFolder and TargetIsAFolder fail for any user. ReadOnlyTarget and ReadOnlyFolder rest on
// permissions and keep an earlier file in place.
INSTANTIATE_TEST_SUITE_P(Targets, FailingSave, ::testing::Values(
    SaveFailure{"MissingFolder",
        [](const std::string& folder) { return folder + "/missing/prog.txt"; }, false, false},
    SaveFailure{"TargetIsAFolder",
        [](const std::string& folder) {
            QDir(QString::fromStdString(folder)).mkdir(QStringLiteral("prog.txt"));
            return folder + "/prog.txt";
        }, false, false},
    SaveFailure{"ReadOnlyTarget",
        [](const std::string& folder) {
            const std::string target = folder + "/prog.txt";
            writeBytes(target, EARLIER);
            // Read-only for the owner, so the existing file cannot be opened for writing.
            QFile::setPermissions(QString::fromStdString(target), QFile::ReadOwner);
            return target;
        }, true, true},
    SaveFailure{"ReadOnlyFolder",
        [](const std::string& folder) {
            const std::string target = folder + "/ro/prog.txt";
            QDir(QString::fromStdString(folder)).mkdir(QStringLiteral("ro"));
            writeBytes(target, EARLIER);
            // Without write permission on the folder, no file can be created or renamed there.
            // Read and execute remain so the earlier file can still be read back.
            QFile::setPermissions(QString::fromStdString(folder + "/ro"),
                QFile::ReadOwner | QFile::ExeOwner);
            return target;
        }, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A write cut short (here by the file size limit, which binds every user) must
// not leave the earlier file half replaced.
TEST_F(QtProgramFilesTest, InterruptedSaveKeepsTheEarlierFile)
{
    const std::string target = path("prog.txt");
    writeBytes(target, EARLIER);
    const DosingState before = state;
    console.savePaths = {target};

    // An 8-byte size limit is shorter than any program text, so the write fails partway. SIGXFSZ
    // is ignored so the oversized write returns an error instead of ending the process.
    rlimit original{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &original), 0);
    rlimit small = original;
    small.rlim_cur = 8;
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    commands.saveAs();
    ::setrlimit(RLIMIT_FSIZE, &original);
    // The limit and the handler are restored straight after the call, before any checks run.
    std::signal(SIGXFSZ, previousHandler);

    expectSaveError(target);
    expectStateUnchanged(before);
    EXPECT_EQ(readBytes(target), EARLIER);
    // Only prog.txt may remain, hidden files included, so no partly written file is left in the
    // folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
        QStringList{QStringLiteral("prog.txt")});
}

struct LoadFailure {
    const char* name;
    std::function<std::string(const std::string& folder)> prepare;
    bool byPermissions;
    // The text expected after the path in the logged error.
    std::string reason;
};

class FailingLoad : public QtProgramFilesTest, public ::testing::WithParamInterface<LoadFailure> {};

TEST_P(FailingLoad, KeepsTheRecordsAndSaysSo)
{
    if (GetParam().byPermissions && AsNobody::needed())
        return AsNobody::runCurrentTest();
    const std::string source = GetParam().prepare(dir.path().toStdString());
    if (GetParam().byPermissions) {
        ASSERT_FALSE(permitted(source, R_OK)) << "file permissions do not bind this user";
    }
    const DosingState before = state;
    console.answers = {ProgramFileConsole::Answer::No};
    console.openPaths = {source};

    commands.load();

    // The log fixes the order load follows: read the controls, ask whether to save, open the
    // dialog, report the error, then write the controls back.
    EXPECT_EQ(console.log, (Log{"read controls", "ask [Voru Vadizir Azov] Do you want to save the current program?",
        "open dialog", "error Could not read the program file\n" + source + "\n" + GetParam().reason,
        "write controls"}));
    expectStateUnchanged(before);
}

INSTANTIATE_TEST_SUITE_P(Sources, FailingLoad, ::testing::Values(
    LoadFailure{"Vanished", [](const std::string& folder) { return folder + "/gone.txt"; }, false,
        "No such file or directory"},
    LoadFailure{"AFolder",
        [](const std::string& folder) {
            QDir(QString::fromStdString(folder)).mkdir(QStringLiteral("prog.txt"));
            return folder + "/prog.txt";
        }, false, "Is a directory"},
    LoadFailure{"Empty",
        [](const std::string& folder) {
            // An empty file reads as zero values.
            writeBytes(folder + "/prog.txt", "");
            return folder + "/prog.txt";
        }, false, "The file holds 0 values, not 16."},
    LoadFailure{"LargerThanAnyProgram",
        [](const std::string& folder) {
            // Sixteen valid-looking values followed by 1 << 20 = 1048576 blanks, so only the size
            // gets the file refused.
            writeBytes(folder + "/prog.txt",
                "a b c d e f g 1 h i j k l m n 1" + std::string(1 << 20, ' '));
            return folder + "/prog.txt";
        }, false, "The file is larger than 1 MiB, far larger than any program."},
    LoadFailure{"Unreadable",
        [](const std::string& folder) {
            writeBytes(folder + "/prog.txt", "a b c d e f g 1 h i j k l m n 1\n");
            // Write-only for the owner, so opening it for reading is denied.
            QFile::setPermissions(QString::fromStdString(folder + "/prog.txt"), QFile::WriteOwner);
            return folder + "/prog.txt";
        }, true, "Permission denied"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
