/*
 * Connects the console's LOAD, SAVE and SAVE AS signals to the session's asking commands and
 * installs the close check, passing itself each time as the prompt object the session asks
 * through. Its overrides send questions, file dialogs and refusals to the free box and dialog
 * functions, parented on the console. The destructor removes the connections and the close check,
 * since both capture this.
 */
#include "console_program_files.h"

#include "app_message.h"
#include "pump_console_dialog.h"
#include "session.h"

ConsoleProgramFiles::ConsoleProgramFiles(PumpConsoleDialog& console) : console_(console)
{
    Session& session = console_.session();
    // These connections have no context object, so Qt would keep them after this object dies; they
    // are stored so the destructor can cut them.
    buttonConnections_ = {
        QObject::connect(&console_, &PumpConsoleDialog::loadClicked, [this, &session] { session.loadAsking(*this); }),
        QObject::connect(&console_, &PumpConsoleDialog::saveClicked, [this, &session] { session.saveAsking(*this); }),
        QObject::connect(&console_, &PumpConsoleDialog::saveAsClicked,
                         [this, &session] { session.saveAsAsking(*this); }),
    };
    console_.setCloseCheck([this, &session] { return session.mayClose(*this); });
}

// Must run before the console goes, since it touches console_.
ConsoleProgramFiles::~ConsoleProgramFiles()
{
    for (const QMetaObject::Connection& connection : buttonConnections_)
        QObject::disconnect(connection);
    console_.setCloseCheck({});
}

ProgramFilePrompts::Answer ConsoleProgramFiles::askYesNoCancel(const std::string& caption, const std::string& text)
{
    return askProgramQuestion(&console_, caption, text);
}

void ConsoleProgramFiles::show(const CommandResult& refusal)
{
    // A Notice refusal gets the plain program notice box; any other box kind gets the
    // application's message.
    if (refusal.box == RefusalBox::Notice)
        showProgramNotice(&console_, *refusal.refusal);
    else
        showAppMessage(&console_, *refusal.refusal);
}

std::optional<std::string> ConsoleProgramFiles::currentFile() const
{
    const std::string& path = console_.session().programFile().currentProgramPath();
    // The session's no-file marker becomes nullopt, so the dialogs fall back to the last or home
    // folder.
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
