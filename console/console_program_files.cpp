/*
 * Adapts a PumpConsoleDialog to the program file commands. The console's LOAD, SAVE and SAVE AS
 * signals call the commands, and the commands call back through the ProgramFileConsole methods
 * here. Those methods pass each call on to the console, the message helpers or the file dialogs.
 * While this object lives, the console's close check asks the commands.
 */
#include "console_program_files.h"

#include <QMessageBox>

#include "pump_console_dialog.h"
#include "request_messages.h"

// store_ is declared before commands_, so it is already built when the commands take a reference
// to it.
ConsoleProgramFiles::ConsoleProgramFiles(PumpConsoleDialog& console)
    : console_(console), commands_(console.state(), console.flags(), *this, store_)
{
    // These connections have no receiver object, so they are kept and broken in the destructor.
    // Without that, a click after destruction would call into a freed object.
    buttonConnections_ = {
        QObject::connect(&console_, &PumpConsoleDialog::loadClicked, [this] { load(); }),
        QObject::connect(&console_, &PumpConsoleDialog::saveClicked, [this] { save(); }),
        QObject::connect(&console_, &PumpConsoleDialog::saveAsClicked, [this] { saveAs(); }),
    };
    console_.setCloseCheck([this] { return commands_.mayClose(); });
}

ConsoleProgramFiles::~ConsoleProgramFiles()
{
    for (const QMetaObject::Connection& connection : buttonConnections_)
        QObject::disconnect(connection);
    // The close check captures this object, so it is cleared before the object goes.
    console_.setCloseCheck({});
}

void ConsoleProgramFiles::load() { commands_.load(); }
void ConsoleProgramFiles::save() { commands_.save(); }
void ConsoleProgramFiles::saveAs() { commands_.saveAs(); }

void ConsoleProgramFiles::readControls() { console_.readControls(); }
void ConsoleProgramFiles::writeControls() { console_.writeControls(); }

void ConsoleProgramFiles::refillTargetUnits(Channel channel, const std::vector<std::string>& items)
{
    console_.refillTargetUnits(channel, items);
}

void ConsoleProgramFiles::applyChannelSelection(Channel channel)
{
    console_.applyChannelSelection(channel);
}

void ConsoleProgramFiles::setStatus(Channel channel, const std::string& text)
{
    console_.setStatus(channel, text);
}

void ConsoleProgramFiles::showNotice(const std::string& text)
{
    RequestMessages::show(programNoticeBox(&console_, text));
}

ProgramFileConsole::Answer ConsoleProgramFiles::askYesNoCancel(const std::string& caption,
    const std::string& text)
{
    return askProgramQuestion(&console_, caption, text);
}

void ConsoleProgramFiles::showError(const std::string& text) { console_.showAppMessage(text); }

// The commands mark the absence of a file with NO_FILE_PATH. The dialogs get nullopt in that case
// rather than that path.
std::optional<std::string> ConsoleProgramFiles::currentFile() const
{
    const std::string& path = commands_.currentProgramPath();
    if (path == ProgramFileCommands::NO_FILE_PATH)
        return std::nullopt;
    return path;
}

std::optional<std::string> ConsoleProgramFiles::chooseSaveFile()
{
    return dialogs_.chooseSaveFile(&console_, currentFile());
}

std::optional<std::string> ConsoleProgramFiles::chooseOpenFile()
{
    return dialogs_.chooseOpenFile(&console_, currentFile());
}

std::unique_ptr<ConsoleProgramFiles> attachProgramFiles(PumpConsoleDialog& console)
{
    return std::make_unique<ConsoleProgramFiles>(console);
}
