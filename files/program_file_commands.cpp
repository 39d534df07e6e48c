/*
 * Saves and opens the dosing program for both channels, using the console for dialogs and the
 * store for file bytes. Save writes to the current path, or falls back to saveAs when there is
 * none. Load may first offer to save unsaved changes, then reads the chosen file into each
 * channel's record. Two pieces of state are shared across calls: currentProgramPath_, which is
 * changed only after a successful write or read, and programSaved_, which is set only by a
 * successful write.
 */
#include "program_file_commands.h"

#include "dosing_state.h"
#include "job_flags.h"
#include "program_file.h"
#include "program_file_console.h"
#include "program_file_store.h"

ProgramFileCommands::ProgramFileCommands(DosingState& state, const JobFlags& flags,
    ProgramFileConsole& console, ProgramFileStore& store)
    : state_(state), flags_(flags), console_(console), store_(store)
{
}

void ProgramFileCommands::save()
{
    // While a job runs, the save is refused with a notice and nothing is read or written.
    if (flags_.jobActive()) {
        console_.showNotice("Please stop the running program before saving");
        return;
    }
    // Until a file has been saved or opened there is no path, so the first save takes the save as
    // route and asks for one.
    if (currentProgramPath_ == NO_FILE_PATH) {
        saveAs();
        return;
    }
    // The controls are read before writeProgram builds the file from state_.records.
    console_.readControls();
    writeProgram(currentProgramPath_);
}

void ProgramFileCommands::saveAs()
{
    // A cancelled dialog gives no path, so nothing is read or written and the old path stays.
    const auto path = console_.chooseSaveFile();
    if (!path)
        return;
    console_.readControls();
    if (!writeProgram(*path))
        return;
    // The path is adopted only after the write succeeds, so after a failed save as, later saves
    // still go to the earlier file.
    currentProgramPath_ = *path;
    showPathOnSelectedChannels();
}

void ProgramFileCommands::load()
{
    if (flags_.jobActive()) {
        console_.showNotice("Please stop the running program before opening a program");
        return;
    }
    // Cancel abandons the open and No discards the changes. Yes saves first; if that save as
    // dialog is then cancelled, the open still goes on.
    if (!programSaved_) {
        const std::string question = currentProgramPath_ == NO_FILE_PATH
            ? std::string("Do you want to save the current program?")
            : "Save changes to " + currentProgramPath_;
        switch (console_.askYesNoCancel(SAVE_QUESTION_CAPTION, question)) {
        case ProgramFileConsole::Answer::Cancel: return;
        case ProgramFileConsole::Answer::Yes: save(); break;
        case ProgramFileConsole::Answer::No: break;
        }
    }
    // The path and status lines change only when a file was chosen and read.
    if (const auto path = console_.chooseOpenFile(); path && loadFrom(*path)) {
        currentProgramPath_ = *path;
        showPathOnSelectedChannels();
    }
    // The controls are written even when the open was cancelled or the file could not be read.
    console_.writeControls();
}

// A save that fails keeps the earlier file, and leaves the saved flag, the path
// and the status lines as they were: the operator is told and can choose again.
bool ProgramFileCommands::writeProgram(const std::string& path)
{
    const ProgramFile program{state_.records};
    if (const auto error = store_.writeFile(path, writeProgramFile(program))) {
        console_.showError("Could not save the program file\n" + path + "\n" + *error);
        return false;
    }
    programSaved_ = true;
    return true;
}

// A file that cannot be read or holds no value leaves the records untouched and
// ends the load as a cancelled open dialog does.
bool ProgramFileCommands::loadFrom(const std::string& path)
{
    const auto bytes = store_.readFile(path);
    const auto program = bytes ? readProgramFile(*bytes) : std::nullopt;
    if (!program) {
        console_.showError("Could not read the program file\n" + path);
        return false;
    }
    // Channel A is loaded before B, and each call writes the controls and applies that channel's
    // selection, so the console is refreshed twice.
    loadChannel(Channel::A, *program);
    loadChannel(Channel::B, *program);
    return true;
}

void ProgramFileCommands::loadChannel(Channel channel, const ProgramFile& program)
{
    applyStoredChannel(state_.record(channel), program.channels[channelIndex(channel)]);
    console_.writeControls();
    console_.applyChannelSelection(channel);
}

void ProgramFileCommands::showPathOnSelectedChannels()
{
    for (Channel channel : {Channel::A, Channel::B}) {
        // Only a channel whose record has selected equal to 1 shows the path; other status lines
        // are left as they were.
        if (state_.record(channel).selected == 1)
            console_.setStatus(channel, currentProgramPath_);
    }
}
