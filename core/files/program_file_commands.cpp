#include "program_file_commands.h"

#include "countdown_clock.h"
#include "dosing_state.h"
#include "job_flags.h"
#include "list_choice.h"
#include "program_file_console.h"
#include "program_file_store.h"
#include "units.h"

ProgramFileCommands::ProgramFileCommands(DosingState& state, const JobFlags& flags,
    ProgramFileConsole& console, ProgramFileStore& store)
    : state_(state), flags_(flags), console_(console), store_(store)
{
}

ProgramFile ProgramFileCommands::startUpProgram()
{
    std::array<PumpChannelSettings, 2> records;
    for (PumpChannelSettings& record : records)
        applyDefaults(record);
    return programOf(records);
}

bool ProgramFileCommands::save()
{
    if (refusedDuringJob("Please stop the running program before saving"))
        return false;
    if (currentProgramPath_ == NO_FILE_PATH)
        return saveAs();
    console_.readControls();
    return writeProgram(currentProgramPath_);
}

bool ProgramFileCommands::saveAs()
{
    const auto path = console_.chooseSaveFile();
    return path && saveAsNamed(*path);
}

bool ProgramFileCommands::saveAsNamed(const std::string& path)
{
    console_.readControls();
    if (!writeProgram(path))
        return false;
    currentProgramPath_ = path;
    showPathOnSelectedChannels();
    return true;
}

// Only fields that differ from the program last saved or loaded are worth a
// question. Nothing to ask gives no answer.
std::optional<ProgramFileConsole::Answer> ProgramFileCommands::askToSaveChanges()
{
    if (!fieldsChanged())
        return std::nullopt;
    const std::string question = currentProgramPath_ == NO_FILE_PATH
        ? std::string("Do you want to save the current program?")
        : "Save changes to " + currentProgramPath_;
    return console_.askYesNoCancel(SAVE_QUESTION_CAPTION, question);
}

bool ProgramFileCommands::mayClose()
{
    switch (askToSaveChanges().value_or(ProgramFileConsole::Answer::No)) {
    case ProgramFileConsole::Answer::Cancel: return false;
    case ProgramFileConsole::Answer::Yes: return save();
    case ProgramFileConsole::Answer::No: return true;
    }
    return false;
}

void ProgramFileCommands::load()
{
    if (refusedDuringJob("Please stop the running program before opening a program"))
        return;
    switch (askToSaveChanges().value_or(ProgramFileConsole::Answer::No)) {
    case ProgramFileConsole::Answer::Cancel: return;
    case ProgramFileConsole::Answer::Yes: save(); break;
    case ProgramFileConsole::Answer::No: break;
    }
    finishLoad(console_.chooseOpenFile());
}

ProgramFileCommands::NamedLoad ProgramFileCommands::loadNamed(const std::string& path, bool discardChanges)
{
    if (refusedDuringJob("Please stop the running program before opening a program"))
        return NamedLoad::Failed;
    if (!discardChanges && fieldsChanged())
        return NamedLoad::UnsavedChanges;
    return finishLoad(path) ? NamedLoad::Loaded : NamedLoad::Failed;
}

bool ProgramFileCommands::refusedDuringJob(const char* refusal)
{
    if (!flags_.jobActive())
        return false;
    console_.showNotice(refusal);
    return true;
}

// The controls are read first, since no reaction reads the diameters as they
// are typed.
bool ProgramFileCommands::fieldsChanged()
{
    console_.readControls();
    return programOf(state_.records) != storedProgram_;
}

// The end of a load whose file was chosen, or not (a cancelled dialog).
bool ProgramFileCommands::finishLoad(const std::optional<std::string>& path)
{
    const bool loaded = path && loadFrom(*path);
    if (loaded) {
        currentProgramPath_ = *path;
        showPathOnSelectedChannels();
    }
    console_.writeControls();
    if (loaded)
        storedProgram_ = programOf(state_.records);
    return loaded;
}

// A save that fails keeps the earlier file, and leaves the stored program, the
// path and the status lines as they were: the operator is told and can choose
// again.
bool ProgramFileCommands::writeProgram(const std::string& path)
{
    const ProgramFile program = programOf(state_.records);
    std::string bytes = writeProgramFile(program);
    if (const auto error = store_.writeFile(path, bytes)) {
        console_.showError("Could not save the program file\n" + path + "\n" + *error);
        return false;
    }
    storedProgram_ = program;
    programFileBytes_ = std::move(bytes);
    return true;
}

// A file that cannot be read, or that does not hold exactly a valid program,
// leaves everything as it was and ends the load as a cancelled open dialog does.
bool ProgramFileCommands::loadFrom(const std::string& path)
{
    const ProgramFileStore::ReadResult file = store_.readFile(path);
    const ProgramFileRead read = file.bytes ? readProgramFile(*file.bytes) : ProgramFileRead{};
    if (!read.program) {
        console_.showError("Could not read the program file\n" + path + "\n"
            + (file.bytes ? read.fault : file.error));
        return false;
    }
    show(*read.program);
    programFileBytes_ = file.bytes;
    return true;
}

void ProgramFileCommands::show(const ProgramFile& program)
{
    loadChannel(Channel::A, program);
    loadChannel(Channel::B, program);
    // The remaining times follow the program shown, as after an operator's edit.
    for (Channel channel : {Channel::A, Channel::B})
        previewRemainingTime(state_, channel, console_);
}

void ProgramFileCommands::loadChannel(Channel channel, const ProgramFile& program)
{
    PumpChannelSettings& record = state_.record(channel);
    applyStoredChannel(record, program.channels[channelIndex(channel)]);
    // The unit list must hold the loaded mode's units before the unit is chosen
    // in it, or a volume unit gives way to whatever duration unit was shown. The
    // reader has checked that the mode and the unit each select an item.
    const std::string_view mode = TARGET_MODES[*listChoice(TARGET_MODES, record.targetMode)];
    console_.refillTargetUnits(channel, targetUnitsOf(mode)->items);
    console_.writeControls();
    console_.applyChannelSelection(channel);
}

void ProgramFileCommands::showPathOnSelectedChannels()
{
    for (Channel channel : {Channel::A, Channel::B}) {
        if (isSelected(state_.record(channel)))
            console_.setStatus(channel, currentProgramPath_);
    }
}
