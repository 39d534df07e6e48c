#include <gtest/gtest.h>

#include "fake_program_file_console.h"
#include "job_flags.h"
#include "program_file.h"
#include "program_file_commands.h"
#include "settings_printer.h"

namespace {

using Answer = ProgramFileConsole::Answer;
using Log = std::vector<std::string>;

const std::string QUESTION_AT_START =
    "ask [Voru Vadizir Azov] Do you want to save the current program?";

// A file with A "10ul ... selected 1" and B "5ml ... selected <b>".
std::string programText(const std::string& selectedA, const std::string& selectedB)
{
    return "10ul\n0.46\n12.5\nul/hr\nDuration\n30\nSecond\n" + selectedA + "\n"
        "5ml\n12.06\n3\nml/min\nT_Volume\n2\nml\n" + selectedB + "\n";
}

class ProgramFileCommandsTest : public ::testing::Test {
protected:
    ProgramFileCommandsTest()
    {
        for (PumpChannelSettings& record : state.records) {
            record = {"1ml", "4.6", "1", "ml/hr", "Duration", "", "Minute", "", 1};
            record.timeRemaining = "00 : 00 : 00 ";
        }
        console.controls = state.records;
    }

    // Brings the commands to a known saved path with the log cleared.
    void saveAsFirst(const std::string& path)
    {
        console.savePaths.push_back(path);
        commands.saveAs();
        console.log.clear();
    }

    const std::string& file(const std::string& path) { return store.files.at(path); }

    DosingState state;
    JobFlags flags;
    FakeProgramFileConsole console{state};
    FakeProgramFileStore store{console.log};
    ProgramFileCommands commands{state, flags, console, store};
};

TEST_F(ProgramFileCommandsTest, StartsWithoutAFileAndUnsaved)
{
    EXPECT_EQ(commands.currentProgramPath(), "temp");
    EXPECT_FALSE(commands.programSaved());
}

TEST_F(ProgramFileCommandsTest, LoadAtStartAsksAndACancelledSaveDialogStillReachesTheOpenDialog)
{
    store.files["/p/prog.txt"] = programText("1", "0");
    console.answers = {Answer::Yes};
    console.savePaths = {std::nullopt};
    console.openPaths = {"/p/prog.txt"};

    commands.load();

    EXPECT_EQ(console.log, (Log{QUESTION_AT_START, "save dialog", "open dialog",
        "read file /p/prog.txt", "write controls", "apply A", "write controls", "apply B",
        "status A /p/prog.txt", "write controls"}));
    EXPECT_EQ(commands.currentProgramPath(), "/p/prog.txt");
    EXPECT_FALSE(commands.programSaved());
    EXPECT_EQ(state.record(Channel::A).syringeVolume, "10ul");
    EXPECT_EQ(state.record(Channel::B).targetUnit, "ml");
    EXPECT_EQ(state.record(Channel::B).selected, 0);
    EXPECT_EQ(state.record(Channel::A).timeRemaining, "00 : 00 : 00 ");
}

TEST_F(ProgramFileCommandsTest, CancelInTheQuestionDoesNothingElse)
{
    console.controls[0].syringeDiameter = "9.9";
    console.answers = {Answer::Cancel};

    commands.load();

    EXPECT_EQ(console.log, Log{QUESTION_AT_START});
    EXPECT_EQ(console.controls[0].syringeDiameter, "9.9");
    EXPECT_EQ(commands.currentProgramPath(), "temp");
}

TEST_F(ProgramFileCommandsTest, CancelledOpenDialogKeepsThePathButWritesTheControls)
{
    saveAsFirst("/p/kept.txt");
    console.controls[0].syringeDiameter = "9.9";

    commands.load();

    EXPECT_EQ(console.log, (Log{"open dialog", "write controls"}));
    EXPECT_EQ(commands.currentProgramPath(), "/p/kept.txt");
    EXPECT_EQ(console.controls[0].syringeDiameter, "4.6");
}

TEST_F(ProgramFileCommandsTest, AnswerNoGoesStraightToTheOpenDialog)
{
    console.answers = {Answer::No};

    commands.load();

    EXPECT_EQ(console.log, (Log{QUESTION_AT_START, "open dialog", "write controls"}));
    EXPECT_FALSE(commands.programSaved());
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

    EXPECT_EQ(console.log, (Log{"ask [Voru Vadizir Azov] Save changes to /p/prog.txt",
        "read controls", "write file /p/prog.txt", "open dialog", "write controls"}));
    EXPECT_EQ(file("/p/prog.txt"), programText("1", "1").replace(
        programText("1", "1").find("\n3\n"), 3, "\n7\n"));
    EXPECT_TRUE(commands.programSaved());
}

TEST_F(ProgramFileCommandsTest, AfterAnySaveLoadNeverAsksAgain)
{
    saveAsFirst("/p/a.txt");
    console.controls[0].flowRate = "99";

    commands.load();

    EXPECT_EQ(console.log.front(), "open dialog");
}

TEST_F(ProgramFileCommandsTest, SaveWithoutAFileShowsTheSaveDialogAndTheStatusLines)
{
    console.controls[1].selected = 0;
    console.controls[0].syringeDiameter = "3.2";
    console.savePaths = {"/p/new.txt"};

    commands.save();

    EXPECT_EQ(console.log, (Log{"save dialog", "read controls", "write file /p/new.txt",
        "status A /p/new.txt"}));
    EXPECT_EQ(commands.currentProgramPath(), "/p/new.txt");
    EXPECT_TRUE(commands.programSaved());
    ProgramFile expected{console.controls};
    for (PumpChannelSettings& channel : expected.channels)
        channel.timeRemaining.clear();
    EXPECT_EQ(*readProgramFile(file("/p/new.txt")), expected);
}

TEST_F(ProgramFileCommandsTest, SaveWithAFileWritesWithoutADialogAndLeavesTheStatusLines)
{
    saveAsFirst("/p/a.txt");
    console.controls[0].flowRate = "8";

    commands.save();

    EXPECT_EQ(console.log, (Log{"read controls", "write file /p/a.txt"}));
    EXPECT_EQ(readProgramFile(file("/p/a.txt"))->channels[0].flowRate, "8");
}

TEST_F(ProgramFileCommandsTest, CancelledSaveDialogChangesNothing)
{
    commands.saveAs();
    commands.save();

    EXPECT_EQ(console.log, (Log{"save dialog", "save dialog"}));
    EXPECT_EQ(commands.currentProgramPath(), "temp");
    EXPECT_FALSE(commands.programSaved());
}

struct SelectionCase {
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

    const Log tail(console.log.begin() + 3, console.log.end());
    EXPECT_EQ(tail, GetParam().statusLines);
}

TEST_P(StatusLines, LoadShowsThePathOnlyOnChannelsSelectedAfterTheLoad)
{
    store.files["/p/s.txt"] = programText(std::to_string(GetParam().selectedA),
        std::to_string(GetParam().selectedB));
    console.answers = {Answer::No};
    console.openPaths = {"/p/s.txt"};

    commands.load();

    Log statusLines;
    for (const std::string& entry : console.log) {
        if (entry.rfind("status", 0) == 0)
            statusLines.push_back(entry);
    }
    EXPECT_EQ(statusLines, GetParam().statusLines);
}

INSTANTIATE_TEST_SUITE_P(Selections, StatusLines, ::testing::Values(
    SelectionCase{1, 1, {"status A /p/s.txt", "status B /p/s.txt"}},
    SelectionCase{1, 0, {"status A /p/s.txt"}},
    SelectionCase{0, 1, {"status B /p/s.txt"}},
    SelectionCase{0, 0, {}}));

TEST_F(ProgramFileCommandsTest, LoadedSelectedOutsideZeroAndOneLeavesTheChannelUnselected)
{
    store.files["/p/odd.txt"] = programText("5", "-1");
    console.answers = {Answer::No};
    console.openPaths = {"/p/odd.txt"};

    commands.load();

    EXPECT_EQ(state.record(Channel::A).selected, 0);
    EXPECT_EQ(state.record(Channel::B).selected, 0);
    for (const std::string& entry : console.log)
        EXPECT_NE(entry.rfind("status", 0), 0u) << entry;
}

struct JobCase {
    const char* name;
    bool run;
    bool home;
};

class DuringAJob : public ProgramFileCommandsTest, public ::testing::WithParamInterface<JobCase> {
protected:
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
    EXPECT_TRUE(commands.programSaved());
}

INSTANTIATE_TEST_SUITE_P(Jobs, DuringAJob, ::testing::Values(
    JobCase{"Run", true, false}, JobCase{"Home", false, true}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadFileCase {
    const char* name;
    std::optional<std::string> bytes;
};

class LoadOfABadFile : public ProgramFileCommandsTest,
                       public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(LoadOfABadFile, LeavesRecordsPathAndStatusLinesAndSaysSo)
{
    saveAsFirst("/p/old.txt");
    if (GetParam().bytes)
        store.files["/p/bad.txt"] = *GetParam().bytes;
    const DosingState before = state;
    console.openPaths = {"/p/bad.txt"};

    commands.load();

    EXPECT_EQ(console.log, (Log{"open dialog", "read file /p/bad.txt",
        "error Could not read the program file\n/p/bad.txt", "write controls"}));
    EXPECT_EQ(state.records, before.records);
    EXPECT_EQ(commands.currentProgramPath(), "/p/old.txt");
}

INSTANTIATE_TEST_SUITE_P(Files, LoadOfABadFile, ::testing::Values(
    BadFileCase{"Unreadable", std::nullopt},
    BadFileCase{"Empty", ""},
    BadFileCase{"Blank", "\r\n \t\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProgramFileCommandsTest, FailedSaveAsChangesNoStateAndSaysWhy)
{
    store.failing["/ro/p.txt"] = "Permission denied";
    console.savePaths = {"/ro/p.txt"};

    commands.saveAs();

    EXPECT_EQ(console.log, (Log{"save dialog", "read controls", "write file /ro/p.txt",
        "error Could not save the program file\n/ro/p.txt\nPermission denied"}));
    EXPECT_EQ(commands.currentProgramPath(), "temp");
    EXPECT_FALSE(commands.programSaved());
}

TEST_F(ProgramFileCommandsTest, FailedSaveToTheLoadedFileKeepsLoadAsking)
{
    store.files["/p/prog.txt"] = programText("1", "1");
    console.answers = {Answer::No};
    console.openPaths = {"/p/prog.txt"};
    commands.load();
    store.failing["/p/prog.txt"] = "Disk full";
    console.log.clear();

    commands.save();
    commands.load();

    EXPECT_EQ(console.log, (Log{"read controls", "write file /p/prog.txt",
        "error Could not save the program file\n/p/prog.txt\nDisk full",
        "ask [Voru Vadizir Azov] Save changes to /p/prog.txt"}));
    EXPECT_FALSE(commands.programSaved());
    EXPECT_EQ(commands.currentProgramPath(), "/p/prog.txt");
}

} // namespace
