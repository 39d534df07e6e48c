#pragma once

#include <optional>
#include <string>

#include "channel.h"
#include "record_exchange.h"

// What the LOAD, SAVE and SAVE AS commands need of the console window and of the
// desktop: the two data exchanges and the refill of a target-unit list (so that
// a loaded channel can be previewed as an operator's edit is), the check-box
// reaction, the status lines, the message boxes and the two file dialogs.
class ProgramFileConsole : public RecordExchange {
public:
    enum class Answer { Yes, No, Cancel };

    virtual void applyChannelSelection(Channel channel) = 0;
    virtual void setStatus(Channel channel, const std::string& text) = 0;

    // The console's box with the application's title, an OK button and no icon.
    virtual void showNotice(const std::string& text) = 0;
    // The console's box with this caption, Yes, No and Cancel and the exclamation icon.
    virtual Answer askYesNoCancel(const std::string& caption, const std::string& text) = 0;
    // The application's message box (OK, warning icon), for a file that failed.
    virtual void showError(const std::string& text) = 0;

    // The save dialog (asks before replacing a file) and the open dialog (existing
    // files only): the chosen full path, or nothing when cancelled.
    virtual std::optional<std::string> chooseSaveFile() = 0;
    virtual std::optional<std::string> chooseOpenFile() = 0;
};
