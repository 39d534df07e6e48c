/*
 * Drives ProgramFileCommands through the fake console and the in-memory store. After each command,
 * the tests check the whole exchange log, the current path, the stored program and the dosing
 * records. Parameterised suites cover which channels show the path, the refusal to save or load
 * during a run or home job, loads of malformed files, when LOAD and closing ask to save, and how
 * loaded list values are matched to their items.
 */
#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "bad_program_files.h"
#include "fake_program_file_console.h"
#include "job_flags.h"
#include "program_file.h"
#include "program_file_commands.h"
#include "settings_printer.h"

namespace {

using Answer = ProgramFileConsole::Answer;
using Log = std::vector<std::string>;

// This is asked while no file has been saved or loaded; once there is a path, the question becomes
// "Save changes to <path>".
const std::string QUESTION_AT_START =
    "ask [Voru Vadizir Azov] Do you want to save the current program?";

// A file with A "10ul ... selected 1" and B "5ml ... selected <b>".
std::string programText(const std::string& selectedA, const std::string& selectedB)
{
    // Each channel takes eight lines, in the order of the record's fields without the remaining
    // time. Channel B's flow rate is the line "3", which one test rewrites.
    return "10ul\n0.46\n12.5\nul/hr\nDuration\n30\nSecond\n" + selectedA + "\n"
        "5ml\n12.06\n3\nml/min\nT_Volume\n2\nml\n" + selectedB + "\n";
}

class ProgramFileCommandsTest : public ::testing::Test {
protected:
    // These records differ from startUpProgram, so a fresh fixture counts as changed and LOAD asks
    // its question (see OtherThanStartUpValues).
    ProgramFileCommandsTest()
    {
        for (PumpChannelSettings& record : state.records) {
            record = {"1ml", "4.6", "1", "ml/hr", "Duration", "", "Minute", "", 1};
            record.timeRemaining = "00 : 00 : 00 ";
        }
        // The controls mirror the records, so the first read leaves the state as it is.
        console.controls = state.records;
    }

    // Brings the commands to a known saved path with the log cleared.
    void saveAsFirst(const std::string& path)
    {
        console.savePaths.push_back(path);
        commands.saveAs();
        // Only the log is cleared; the saved path and the stored program remain for the test.
        console.log.clear();
    }

    // at() throws for a path that was never written, so the test fails instead of comparing
    // against an empty string.
    const std::string& file(const std::string& path) { return store.files.at(path); }

    // These members are declared in this order because each later one binds references to earlier
    // ones; the store shares the console's log.
    DosingState state;
    JobFlags flags;
    FakeProgramFileConsole console{state};
    FakeProgramFileStore store{console.log};
    ProgramFileCommands commands{state, flags, console, store};
};

TEST_F(ProgramFileCommandsTest, StartsWithoutAFileAndWithTheStartUpValuesStored)
{
    EXPECT_EQ(commands.currentProgramPath(), "temp");
    EXPECT_EQ(commands.storedProgram(), ProgramFileCommands::startUpProgram());
    EXPECT_EQ(commands.programFileBytes(), std::nullopt);
    // Both channels get the same start-up record: a 10ul syringe, no diameter, 0.001 ul/hr, and a
    // duration in minutes with no value, selected.
    const PumpChannelSettings startUp{"10ul", "", "0.001", "ul/hr", "Duration", "", "Minute", "", 1};
    EXPECT_EQ(ProgramFileCommands::startUpProgram(), (ProgramFile{{startUp, startUp}}));
}

TEST_F(ProgramFileCommandsTest, LoadAtStartAsksAndACancelledSaveDialogStillReachesTheOpenDialog)
{
    store.files["/p/prog.txt"] = programText("1", "0");
    console.answers = {Answer::Yes};
    console.savePaths = {std::nullopt};
    console.openPaths = {"/p/prog.txt"};

    commands.load();

    // After Yes, the cancelled save dialog does not stop the load. Each channel's unit list is
    // refilled for the file's own mode before its controls are written and applied. The later read
    // and write pairs preview the remaining times. Only channel A, the one ticked in the file,
    // gets a status line.
    EXPECT_EQ(console.log, (Log{"read controls", QUESTION_AT_START, "save dialog", "open dialog",
        "read file /p/prog.txt", "refill A Second Minute Hour", "write controls", "apply A",
        "refill B ul ml", "write controls", "apply B", "read controls", "write controls",
        "read controls", "write controls", "status A /p/prog.txt", "write controls"}));
    EXPECT_EQ(commands.currentProgramPath(), "/p/prog.txt");
    EXPECT_EQ(commands.storedProgram(), *readProgramFile(programText("1", "0")).program);
    EXPECT_EQ(state.record(Channel::A).syringeVolume, "10ul");
    EXPECT_EQ(state.record(Channel::B).targetUnit, "ml");
    EXPECT_EQ(state.record(Channel::B).selected, 0);
    // Previewed as an operator's edit: 30 Second, and 2 ml at 3 ml/min.
    EXPECT_EQ(state.record(Channel::A).timeRemaining, "00 : 00 : 30");
    // 2 ml at 3 ml/min takes two thirds of a minute, which is 40 seconds.
    EXPECT_EQ(state.record(Channel::B).timeRemaining, "00 : 00 : 40");
    // The controls show the same time, so a write followed the preview.
    EXPECT_EQ(console.controls[1].timeRemaining, "00 : 00 : 40");
}

TEST_F(ProgramFileCommandsTest, CancelInTheQuestionDoesNothingElse)
{
    console.controls[0].syringeDiameter = "9.9";
    console.answers = {Answer::Cancel};

    commands.load();

    // Cancel leaves the state and the controls alone, with no write back.
    EXPECT_EQ(console.log, (Log{"read controls", QUESTION_AT_START}));
    EXPECT_EQ(console.controls[0].syringeDiameter, "9.9");
    EXPECT_EQ(commands.currentProgramPath(), "temp");
}

// The controls are read before the question, so a diameter typed since the last
// exchange is still there when the open dialog is cancelled.
TEST_F(ProgramFileCommandsTest, CancelledOpenDialogKeepsThePathAndEveryEntry)
{
    saveAsFirst("/p/kept.txt");
    console.controls[0].syringeDiameter = "9.9";
    console.answers = {Answer::No};

    commands.load();

    // No leads straight to the open dialog, and the trailing write shows the records read before
    // the question, so the typed diameter survives.
    EXPECT_EQ(console.log, (Log{"read controls", "ask [Voru Vadizir Azov] Save changes to /p/kept.txt",
        "open dialog", "write controls"}));
    EXPECT_EQ(commands.currentProgramPath(), "/p/kept.txt");
    EXPECT_EQ(console.controls[0].syringeDiameter, "9.9");
}

TEST_F(ProgramFileCommandsTest, AnswerNoGoesStraightToTheOpenDialog)
{
    console.answers = {Answer::No};

    commands.load();

    EXPECT_EQ(console.log, (Log{"read controls", QUESTION_AT_START, "open dialog", "write controls"}));
    // No saves nothing, so the start-up program stays stored.
    EXPECT_EQ(commands.storedProgram(), ProgramFileCommands::startUpProgram());
}

TEST_F(ProgramFileCommandsTest, AfterALoadYesOverwritesTheLoadedFileWithoutADialog)
{
    store.files["/p/prog.txt"] = programText("1", "1");
    console.answers = {Answer::No};
    console.openPaths = {"/p/prog.txt"};
    commands.load();
    console.controls[1].flowRate = "7";
    console.log.clear();
    console.answers = {Answer::Yes};

    commands.load();

    // With a loaded path, Yes saves to that file at once. The controls are read again for the
    // save, and only then does the open dialog follow.
    EXPECT_EQ(console.log, (Log{"read controls", "ask [Voru Vadizir Azov] Save changes to /p/prog.txt",
        "read controls", "write file /p/prog.txt", "open dialog", "write controls"}));
    // Only B's flow rate changed, so the file equals the loaded text with its line "3" replaced by
    // "7".
    EXPECT_EQ(file("/p/prog.txt"), programText("1", "1").replace(
        programText("1", "1").find("\n3\n"), 3, "\n7\n"));
    // The stored program follows the new bytes, so the next LOAD compares the controls against
    // them.
    EXPECT_EQ(commands.storedProgram(), *readProgramFile(file("/p/prog.txt")).program);
}

TEST_F(ProgramFileCommandsTest, SaveWithoutAFileShowsTheSaveDialogAndTheStatusLines)
{
    // Channel B is unticked, so only A gets a status line.
    console.controls[1].selected = 0;
    console.controls[0].syringeDiameter = "3.2";
    console.savePaths = {"/p/new.txt"};

    commands.save();

    // The save dialog comes before the controls are read.
    EXPECT_EQ(console.log, (Log{"save dialog", "read controls", "write file /p/new.txt",
        "status A /p/new.txt"}));
    EXPECT_EQ(commands.currentProgramPath(), "/p/new.txt");
    // The file holds no remaining time, so the expected program is the controls with that field
    // cleared.
    ProgramFile expected{console.controls};
    for (PumpChannelSettings& channel : expected.channels)
        channel.timeRemaining.clear();
    EXPECT_EQ(*readProgramFile(file("/p/new.txt")).program, expected);
    EXPECT_EQ(commands.storedProgram(), expected);
}

TEST_F(ProgramFileCommandsTest, SaveWithAFileWritesWithoutADialogAndLeavesTheStatusLines)
{
    saveAsFirst("/p/a.txt");
    console.controls[0].flowRate = "8";

    commands.save();

    // Saving to a known path shows no dialog and no status lines.
    EXPECT_EQ(console.log, (Log{"read controls", "write file /p/a.txt"}));
    EXPECT_EQ(readProgramFile(file("/p/a.txt")).program->channels[0].flowRate, "8");
}

TEST_F(ProgramFileCommandsTest, CancelledSaveDialogChangesNothing)
{
    // With no path, both saveAs and save show the dialog, and the empty queue makes each one a
    // cancel.
    commands.saveAs();
    commands.save();

    EXPECT_EQ(console.log, (Log{"save dialog", "save dialog"}));
    EXPECT_EQ(commands.currentProgramPath(), "temp");
    EXPECT_EQ(commands.storedProgram(), ProgramFileCommands::startUpProgram());
}

struct SelectionCase {
    const char* name;
    int selectedA;
    int selectedB;
    Log statusLines;
};

class StatusLines : public ProgramFileCommandsTest,
                    public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(StatusLines, SaveAsShowsThePathOnlyOnSelectedChannels)
{
    console.controls[0].selected = GetParam().selectedA;
    console.controls[1].selected = GetParam().selectedB;
    console.savePaths = {"/p/s.txt"};

    commands.saveAs();

    // This skips "save dialog", "read controls" and the file write, leaving only the status lines.
    const Log tail(console.log.begin() + 3, console.log.end());
    EXPECT_EQ(tail, GetParam().statusLines);
}

TEST_P(StatusLines, LoadShowsThePathOnlyOnChannelsSelectedAfterTheLoad)
{
    // Here the flags come from the file, so the status lines follow the loaded selection, not the
    // controls before the load.
    store.files["/p/s.txt"] = programText(std::to_string(GetParam().selectedA),
        std::to_string(GetParam().selectedB));
    console.answers = {Answer::No};
    console.openPaths = {"/p/s.txt"};

    commands.load();

    Log statusLines;
    for (const std::string& entry : console.log) {
        // rfind from position 0 matches only entries that begin with "status".
        if (entry.rfind("status", 0) == 0)
            statusLines.push_back(entry);
    }
    EXPECT_EQ(statusLines, GetParam().statusLines);
}

INSTANTIATE_TEST_SUITE_P(Selections, StatusLines, ::testing::Values(
    SelectionCase{.name = "Both",    .selectedA = 1, .selectedB = 1, .statusLines = {"status A /p/s.txt", "status B /p/s.txt"}},
    SelectionCase{.name = "OnlyA",   .selectedA = 1, .selectedB = 0, .statusLines = {"status A /p/s.txt"}},
    SelectionCase{.name = "OnlyB",   .selectedA = 0, .selectedB = 1, .statusLines = {"status B /p/s.txt"}},
    SelectionCase{.name = "Neither", .selectedA = 0, .selectedB = 0, .statusLines = {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct JobCase {
    const char* name;
    bool run;
    bool home;
};

class DuringAJob : public ProgramFileCommandsTest, public ::testing::WithParamInterface<JobCase> {
protected:
    // Runs after the fixture constructor; saveAsFirst still works during a job because saveAs is
    // not refused (see SaveAsGoesAhead).
    void SetUp() override
    {
        flags.runActive = GetParam().run;
        flags.homeActive = GetParam().home;
    }
};

TEST_P(DuringAJob, SaveAndLoadOnlyShowTheirRefusal)
{
    saveAsFirst("/p/a.txt");
    const std::string before = file("/p/a.txt");
    console.controls[0].flowRate = "42";

    commands.save();
    commands.load();

    // Neither command reads the controls, asks a question or writes, so the file keeps its bytes
    // even though the flow rate was edited.
    EXPECT_EQ(console.log, (Log{"notice Please stop the running program before saving",
        "notice Please stop the running program before opening a program"}));
    EXPECT_EQ(file("/p/a.txt"), before);
}

TEST_P(DuringAJob, SaveAsGoesAhead)
{
    console.savePaths = {"/p/job.txt"};

    commands.saveAs();

    EXPECT_EQ(console.log, (Log{"save dialog", "read controls", "write file /p/job.txt",
        "status A /p/job.txt", "status B /p/job.txt"}));
    // The stored program matches the records just read for the save.
    EXPECT_EQ(commands.storedProgram(), programOf(state.records));
}

INSTANTIATE_TEST_SUITE_P(Jobs, DuringAJob, ::testing::Values(
    JobCase{.name = "Run",  .run = true,  .home = false},
    JobCase{.name = "Home", .run = false, .home = true}),
    [](const auto& info) { return std::string(info.param.name); });

class LoadOfABadFile : public ProgramFileCommandsTest,
                       public ::testing::WithParamInterface<BadProgramFile> {};

TEST_P(LoadOfABadFile, ChangesNothingAndGivesThePathAndTheFault)
{
    saveAsFirst("/p/old.txt");
    console.controls[0].flowRate = "7";
    console.controls[1].selected = 0;
    store.files["/p/bad.txt"] = GetParam().bytes;
    // The edits are read into the state before the snapshots are taken, so the checks after LOAD
    // show that nothing moved rather than that nothing was read.
    console.readControls();
    const DosingState before = state;
    const auto controlsBefore = console.controls;
    const ProgramFile storedBefore = commands.storedProgram();
    console.log.clear();
    console.answers = {Answer::No};
    console.openPaths = {"/p/bad.txt"};

    commands.load();

    // Answering No saves nothing. The failed parse raises an error with the path and the fault on
    // separate lines, then writes the unchanged controls back.
    EXPECT_EQ(console.log, (Log{"read controls", "ask [Voru Vadizir Azov] Save changes to /p/old.txt",
        "open dialog", "read file /p/bad.txt",
        "error Could not read the program file\n/p/bad.txt\n" + GetParam().fault, "write controls"}));
    EXPECT_EQ(state.records, before.records);
    EXPECT_EQ(console.controls, controlsBefore);
    EXPECT_EQ(commands.currentProgramPath(), "/p/old.txt");
    EXPECT_EQ(commands.storedProgram(), storedBefore);
    // programFileBytes still returns the old file's bytes.
    EXPECT_EQ(commands.programFileBytes(), file("/p/old.txt"));
}

// Each case from BAD_PROGRAM_FILES supplies the bytes, the expected fault text and the instance
// name.
INSTANTIATE_TEST_SUITE_P(Files, LoadOfABadFile, ::testing::ValuesIn(BAD_PROGRAM_FILES),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProgramFileCommandsTest, LoadOfAFileThatCannotBeReadSaysWhy)
{
    saveAsFirst("/p/old.txt");
    const DosingState before = state;
    console.openPaths = {"/p/gone.txt"};

    commands.load();

    // The fixture records were saved as they stand, so nothing has changed and LOAD skips the
    // question; the store's message ends the error text.
    EXPECT_EQ(console.log, (Log{"read controls", "open dialog", "read file /p/gone.txt",
        "error Could not read the program file\n/p/gone.txt\nNo such file or directory", "write controls"}));
    EXPECT_EQ(state.records, before.records);
    EXPECT_EQ(commands.currentProgramPath(), "/p/old.txt");
    EXPECT_EQ(commands.programFileBytes(), file("/p/old.txt"));
}

// What SAVE wrote from the controls, LOAD puts back into them, field for field.
TEST_F(ProgramFileCommandsTest, SavedControlsLoadBackExactly)
{
    console.targetUnitLists = {std::vector<std::string>{"Second", "Minute", "Hour"},
        std::vector<std::string>{"ul", "ml"}};
    // The spaces, the tab and the exponent must come back as typed, so the file keeps the text and
    // not parsed numbers.
    console.controls[0] = {"2.5ml", " 7.28", "0.207 ", "ul/min", "Duration", "\t90", "Second", "", 1};
    // Channel B has an empty diameter, a volume unit and is unticked.
    console.controls[1] = {"10ul", "", "1e-3", "ml/hr", "T_Volume", "", "ul", "", 0};
    const auto saved = console.controls;
    console.savePaths = {"/p/round.txt"};
    commands.saveAs();
    // Every control is overwritten and B's list is set to time units, so B's ul only comes back if
    // the load refills B's list for its own mode.
    for (PumpChannelSettings& control : console.controls)
        control = {"1ml", "4.6", "1", "ml/hr", "Duration", "5", "Hour", "", 1};
    console.targetUnitLists = {std::vector<std::string>{"Second", "Minute", "Hour"},
        std::vector<std::string>{"Second", "Minute", "Hour"}};
    console.answers = {Answer::No};
    console.openPaths = {"/p/round.txt"};

    commands.load();

    EXPECT_EQ(commands.programFileBytes(), file("/p/round.txt"));
    for (std::size_t c = 0; c < 2; ++c) {
        PumpChannelSettings loaded = console.controls[c];
        // The remaining time is computed on load and is not in the file, so it is left out of the
        // comparison.
        loaded.timeRemaining.clear();
        EXPECT_EQ(loaded, saved[c]) << "channel " << c;
    }
}

TEST_F(ProgramFileCommandsTest, FailedSaveAsChangesNoStateAndSaysWhy)
{
    store.failing["/ro/p.txt"] = "Permission denied";
    console.savePaths = {"/ro/p.txt"};

    commands.saveAs();

    // The error is the last entry: a failed save shows no status lines.
    EXPECT_EQ(console.log, (Log{"save dialog", "read controls", "write file /ro/p.txt",
        "error Could not save the program file\n/ro/p.txt\nPermission denied"}));
    // The path, the stored program and the bytes all stay as they were at start-up.
    EXPECT_EQ(commands.currentProgramPath(), "temp");
    EXPECT_EQ(commands.storedProgram(), ProgramFileCommands::startUpProgram());
    EXPECT_EQ(commands.programFileBytes(), std::nullopt);
}

TEST_F(ProgramFileCommandsTest, FailedSaveToTheLoadedFileKeepsLoadAsking)
{
    store.files["/p/prog.txt"] = programText("1", "1");
    console.answers = {Answer::No};
    console.openPaths = {"/p/prog.txt"};
    commands.load();
    store.failing["/p/prog.txt"] = "Disk full";
    console.controls[0].flowRate = "13";
    console.log.clear();

    commands.save();
    commands.load();

    // The stored program stays as loaded, so the edited flow rate still counts as a change and
    // LOAD asks again.
    EXPECT_EQ(console.log, (Log{"read controls", "write file /p/prog.txt",
        "error Could not save the program file\n/p/prog.txt\nDisk full",
        "read controls", "ask [Voru Vadizir Azov] Save changes to /p/prog.txt"}));
    EXPECT_EQ(commands.storedProgram(), *readProgramFile(programText("1", "1")).program);
    EXPECT_EQ(commands.currentProgramPath(), "/p/prog.txt");
}

// What happened to the console before LOAD; the commands start at "temp" with
// the fixture's records in the controls.
using History = std::function<void(FakeProgramFileConsole&, FakeProgramFileStore&, ProgramFileCommands&)>;

// Resets each control to its defaults, which LOAD treats the same as the start-up program (see
// StartUpValuesUntouched).
void startUpValues(FakeProgramFileConsole& console, FakeProgramFileStore&, ProgramFileCommands&)
{
    for (PumpChannelSettings& control : console.controls) {
        control = {};
        applyDefaults(control);
    }
}

// Saves the fixture's records to /p/a.txt through the save dialog.
void savedTo(FakeProgramFileConsole& console, FakeProgramFileStore&, ProgramFileCommands& commands)
{
    console.savePaths = {"/p/a.txt"};
    commands.saveAs();
}

// Loads a file with both channels ticked, answering No to the question.
void loadedFrom(FakeProgramFileConsole& console, FakeProgramFileStore& store, ProgramFileCommands& commands)
{
    store.files["/p/prog.txt"] = programText("1", "1");
    console.answers = {Answer::No};
    console.openPaths = {"/p/prog.txt"};
    commands.load();
}

// The fold over the comma operator runs the steps left to right, and each step is captured by
// value.
template <typename... Steps>
History then(Steps... steps)
{
    return [=](FakeProgramFileConsole& console, FakeProgramFileStore& store, ProgramFileCommands& commands) {
        (steps(console, store, commands), ...);
    };
}

// Changes channel A's and B's controls the way an operator typing would, without any console call.
History edit(std::function<void(PumpChannelSettings& a, PumpChannelSettings& b)> change)
{
    return [change](FakeProgramFileConsole& console, FakeProgramFileStore&, ProgramFileCommands&) {
        change(console.controls[0], console.controls[1]);
    };
}

struct QuestionCase {
    const char* name;
    History history;
    std::optional<std::string> question; // none: LOAD goes straight to the open dialog
};

class LoadQuestion : public ProgramFileCommandsTest, public ::testing::WithParamInterface<QuestionCase> {};

TEST_P(LoadQuestion, IsAskedExactlyWhenTheFieldsChangedSinceTheLastSaveOrLoad)
{
    GetParam().history(console, store, commands);
    console.log.clear();
    // Cancel stops LOAD right after the question, so the log ends there whenever the question is
    // asked.
    console.answers = {Answer::Cancel};

    commands.load();

    if (GetParam().question) {
        EXPECT_EQ(console.log, (Log{"read controls", "ask [Voru Vadizir Azov] " + *GetParam().question}));
    } else {
        EXPECT_EQ(console.log, (Log{"read controls", "open dialog", "write controls"}));
    }
}

using S = PumpChannelSettings;
const char* const FIRST_QUESTION = "Do you want to save the current program?";

// A change to the remaining time alone never counts. A value changed back to the saved one counts
// as unchanged, so the check compares values, not edits. A load replaces the stored program, so
// edits made before it no longer count.
INSTANTIATE_TEST_SUITE_P(Histories, LoadQuestion, ::testing::Values(
    QuestionCase{.name = "StartUpValuesUntouched",       .history = startUpValues,                                                                         .question = std::nullopt},
    QuestionCase{.name = "StartUpValuesDiameterTyped",   .history = then(startUpValues, edit([](S& a, S&) { a.syringeDiameter = "4.6"; })),                .question = FIRST_QUESTION},
    QuestionCase{.name = "StartUpValuesChannelCleared",  .history = then(startUpValues, edit([](S&, S& b) { b.selected = 0; })),                           .question = FIRST_QUESTION},
    QuestionCase{.name = "StartUpValuesOnlyTimeChanged", .history = then(startUpValues, edit([](S& a, S&) { a.timeRemaining = "00 : 04 : 59"; })),        .question = std::nullopt},
    QuestionCase{.name = "OtherThanStartUpValues",       .history = [](auto&, auto&, auto&) {},                                                            .question = FIRST_QUESTION},
    QuestionCase{.name = "SavedUntouched",               .history = savedTo,                                                                               .question = std::nullopt},
    QuestionCase{.name = "SavedThenDiameterTyped",       .history = then(savedTo, edit([](S& a, S&) { a.syringeDiameter = "4.7"; })),                      .question = "Save changes to /p/a.txt"},
    QuestionCase{.name = "SavedThenChangedBack",         .history = then(savedTo, edit([](S& a, S&) { a.flowRate = "2"; }), edit([](S& a, S&) { a.flowRate = "1"; })), .question = std::nullopt},
    QuestionCase{.name = "SavedThenUnitPicked",          .history = then(savedTo, edit([](S&, S& b) { b.targetUnit = "Hour"; })),                          .question = "Save changes to /p/a.txt"},
    QuestionCase{.name = "SavedThenOnlyTimeChanged",     .history = then(savedTo, edit([](S&, S& b) { b.timeRemaining = "00 : 00 : 01"; })),               .question = std::nullopt},
    QuestionCase{.name = "LoadedUntouched",              .history = loadedFrom,                                                                            .question = std::nullopt},
    QuestionCase{.name = "LoadedThenFlowRateTyped",      .history = then(loadedFrom, edit([](S&, S& b) { b.flowRate = "3.5"; })),                          .question = "Save changes to /p/prog.txt"},
    QuestionCase{.name = "LoadedThenChannelCleared",     .history = then(loadedFrom, edit([](S& a, S&) { a.selected = 0; })),                              .question = "Save changes to /p/prog.txt"},
    QuestionCase{.name = "SavedEditedThenLoaded",        .history = then(savedTo, edit([](S& a, S&) { a.flowRate = "9"; }), loadedFrom),                   .question = std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct CloseCase {
    const char* name;
    History history;
    std::deque<Answer> answers;
    std::deque<std::optional<std::string>> savePaths;
    bool mayClose;
    Log log; // after reading the controls
};

class CloseQuestion : public ProgramFileCommandsTest, public ::testing::WithParamInterface<CloseCase> {};

// EXIT and the close box ask LOAD's question; only a Yes whose save went through,
// a No or nothing to save lets the console close.
TEST_P(CloseQuestion, LetsTheConsoleCloseOnlyWithNothingUnsaved)
{
    const CloseCase& c = GetParam();
    c.history(console, store, commands);
    console.log.clear();
    console.answers = c.answers;
    console.savePaths = c.savePaths;
    // This is set for every case, but only YesSaveFailed saves to this path.
    store.failing["/ro/p.txt"] = "Permission denied";

    EXPECT_EQ(commands.mayClose(), c.mayClose);

    // mayClose reads the controls first in every case, so each expected log starts with that
    // entry.
    Log expected{"read controls"};
    expected.insert(expected.end(), c.log.begin(), c.log.end());
    EXPECT_EQ(console.log, expected);
}

const std::string ASK_FIRST = std::string("ask [Voru Vadizir Azov] ") + FIRST_QUESTION;
// Keeps the fixture's records, which differ from the start-up program, so the first question is
// asked.
const History CHANGED = [](auto&, auto&, auto&) {};

// Yes with no path shows the save dialog, and either a cancelled dialog or a failed write keeps
// the console open. Yes after a load writes straight to that file, with no dialog and no status
// lines.
INSTANTIATE_TEST_SUITE_P(Answers, CloseQuestion, ::testing::Values(
    CloseCase{.name = "NothingChanged", .history = startUpValues, .answers = {}, .savePaths = {}, .mayClose = true, .log = {}},
    CloseCase{.name = "SavedUntouched", .history = savedTo, .answers = {}, .savePaths = {}, .mayClose = true, .log = {}},
    CloseCase{.name = "No", .history = CHANGED, .answers = {Answer::No}, .savePaths = {}, .mayClose = true, .log = {ASK_FIRST}},
    CloseCase{.name = "Cancel", .history = CHANGED, .answers = {Answer::Cancel}, .savePaths = {}, .mayClose = false, .log = {ASK_FIRST}},
    CloseCase{.name = "YesSaved", .history = CHANGED, .answers = {Answer::Yes}, .savePaths = {"/p/b.txt"}, .mayClose = true,
        .log = {ASK_FIRST, "save dialog", "read controls", "write file /p/b.txt", "status A /p/b.txt", "status B /p/b.txt"}},
    CloseCase{.name = "YesSaveDialogCancelled", .history = CHANGED, .answers = {Answer::Yes}, .savePaths = {std::nullopt},
        .mayClose = false, .log = {ASK_FIRST, "save dialog"}},
    CloseCase{.name = "YesSaveFailed", .history = CHANGED, .answers = {Answer::Yes}, .savePaths = {"/ro/p.txt"}, .mayClose = false,
        .log = {ASK_FIRST, "save dialog", "read controls", "write file /ro/p.txt",
                "error Could not save the program file\n/ro/p.txt\nPermission denied"}},
    CloseCase{.name = "YesAfterALoadSavesToThatFile", .history = then(loadedFrom, edit([](S& a, S&) { a.flowRate = "3.5"; })),
        .answers = {Answer::Yes}, .savePaths = {}, .mayClose = true,
        .log = {"ask [Voru Vadizir Azov] Save changes to /p/prog.txt", "read controls", "write file /p/prog.txt"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The panels show the duration units; the loaded channels are filled with their
// own mode's units before their units are written.
class LoadIntoDurationPanels : public ProgramFileCommandsTest {
protected:
    // Both lists start with time units, so a volume channel's unit can only show after its own
    // list is refilled.
    LoadIntoDurationPanels()
    {
        const std::vector<std::string> durationUnits{"Second", "Minute", "Hour"};
        console.targetUnitLists = {durationUnits, durationUnits};
        console.answers = {Answer::No};
        console.openPaths = {"/p/prog.txt"};
    }
};

TEST_F(LoadIntoDurationPanels, AVolumeProgramComesBackWithItsUnitAndRemainingTime)
{
    // Channel A is a T_Volume program and B a Duration program, while both panels start with time
    // units.
    store.files["/p/prog.txt"] = "10ul\n14.5\n0.83\nul/hr\nT_Volume\n0.05\nml\n1\n"
                                 "10ul\n14.5\n5\nul/min\nDuration\n2\nHour\n1\n";

    commands.load();

    EXPECT_EQ(console.targetUnitLists[0], (std::vector<std::string>{"ul", "ml"}));
    EXPECT_EQ(console.controls[0].targetMode, "T_Volume");
    EXPECT_EQ(console.controls[0].targetUnit, "ml");
    EXPECT_EQ(state.record(Channel::A).targetUnit, "ml");
    EXPECT_EQ(console.controls[1].targetUnit, "Hour");
    // 0.05 ml at 0.83 ul/hr: 216867.47 s; 2 Hour.
    EXPECT_EQ(console.controls[0].timeRemaining, "60 : 14 : 27");
    EXPECT_EQ(console.controls[1].timeRemaining, "02 : 00 : 00");
    // Writing the stored program back gives the same bytes as the loaded file.
    EXPECT_EQ(writeProgramFile(commands.storedProgram()), store.files["/p/prog.txt"]);
}

// A list value selects its item by the list's own rule, the target unit among
// the units of the file's own mode: never a thousand times the dose.
TEST_F(LoadIntoDurationPanels, ListValuesLoadAsTheItemsTheySelect)
{
    // Each list value differs from its item in case or length; the expectations below give the
    // item that the list's rule picks for it.
    store.files["/p/prog.txt"] = "1\n14.5\n1\nML/H\nt_vol\n2\nUL\n1\n"
                                 "5ML\n14.5\n1\nml/hr\nd\n3\nS\n1\n";

    commands.load();

    EXPECT_EQ(state.record(Channel::A).syringeVolume, "10ul");
    EXPECT_EQ(state.record(Channel::A).flowUnit, "ml/hr");
    EXPECT_EQ(state.record(Channel::A).targetMode, "T_Volume");
    // UL picks ul among the volume units, so A doses 2 ul and not 2 ml.
    EXPECT_EQ(state.record(Channel::A).targetUnit, "ul");
    // 2 ul at 1 ml/hr is 0.002 h, which is 7.2 s and shows as 7.
    EXPECT_EQ(console.controls[0].timeRemaining, "00 : 00 : 07");
    EXPECT_EQ(state.record(Channel::B).syringeVolume, "5ml");
    EXPECT_EQ(state.record(Channel::B).targetMode, "Duration");
    // S picks Second among the duration units of B's own mode, giving 3 seconds.
    EXPECT_EQ(state.record(Channel::B).targetUnit, "Second");
    EXPECT_EQ(console.controls[1].timeRemaining, "00 : 00 : 03");
}

} // namespace
