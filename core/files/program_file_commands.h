#pragma once

#include <optional>
#include <string>

#include "channel.h"
#include "program_file.h"
#include "program_file_console.h"

struct DosingState;
struct JobFlags;
class ProgramFileStore;

// LOAD, SAVE and SAVE AS on the two channel records, with the path of the file
// last saved or loaded and the program it held, against which LOAD tells
// whether there is anything to save. Console thread only.
class ProgramFileCommands {
public:
    // The path that stands for a program without a file.
    static constexpr const char* NO_FILE_PATH = "temp";
    static constexpr const char* SAVE_QUESTION_CAPTION = "Voru Vadizir Azov";

    ProgramFileCommands(DosingState& state, const JobFlags& flags, ProgramFileConsole& console,
        ProgramFileStore& store);

    void load();
    // SAVE and SAVE AS: true when the program was written.
    bool save();
    bool saveAs();
    // EXIT and the close box: asks LOAD's question when the fields differ from
    // the program last saved or loaded. True when the console may close: nothing
    // to save, No, or Yes and the save succeeded.
    bool mayClose();

    // LOAD and SAVE AS of a named file, for requests that come without dialogs.
    // A named load is refused as LOAD is while a job is active, and, unless told
    // to discard them, while the fields differ from the program last saved or
    // loaded (there is no one to answer the question).
    enum class NamedLoad { Loaded, Failed, UnsavedChanges };
    NamedLoad loadNamed(const std::string& path, bool discardChanges);
    // Whether the file was written.
    bool saveAsNamed(const std::string& path);

    // Shows a program in the fields as LOAD does, without a file: the program
    // file, its path and what it held stay as they were.
    void show(const ProgramFile& program);

    const std::string& currentProgramPath() const { return currentProgramPath_; }
    // The bytes of the file the last load read or the last save wrote, by a
    // button or by a request alike; nothing before either. They belong to
    // currentProgramPath().
    const std::optional<std::string>& programFileBytes() const { return programFileBytes_; }
    // The program as last saved or loaded; before either, the start-up values.
    const ProgramFile& storedProgram() const { return storedProgram_; }

    // What both channels hold right after start-up, as a file would store it.
    static ProgramFile startUpProgram();

private:
    std::optional<ProgramFileConsole::Answer> askToSaveChanges();
    bool refusedDuringJob(const char* refusal);
    bool fieldsChanged();
    bool finishLoad(const std::optional<std::string>& path);
    bool writeProgram(const std::string& path);
    bool loadFrom(const std::string& path);
    void loadChannel(Channel channel, const ProgramFile& program);
    void showPathOnSelectedChannels();

    DosingState& state_;
    const JobFlags& flags_;
    ProgramFileConsole& console_;
    ProgramFileStore& store_;
    std::string currentProgramPath_ = NO_FILE_PATH;
    ProgramFile storedProgram_ = startUpProgram();
    std::optional<std::string> programFileBytes_;
};
