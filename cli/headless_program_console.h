#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "dosing_state.h"
#include "program_file_console.h"

// The console as LOAD sees it, without a window, so that pump-run fills the
// records by running LOAD itself. It keeps what each control would show: an
// edit shows its record's text; a list and a check box show what the console's
// rules give (list_choice.h). The open dialog "chooses" the given file, the
// question before LOAD is answered No, and an error is kept for the caller to
// print.
class HeadlessProgramConsole : public ProgramFileConsole {
public:
    // Starts as the console does: both records with their start-up values, shown.
    HeadlessProgramConsole(DosingState& state, std::string programPath);

    void readControls() override;
    void writeControls() override;
    void refillTargetUnits(Channel channel, const std::vector<std::string>& items) override;
    void applyChannelSelection(Channel) override { readControls(); }
    void setStatus(Channel, const std::string&) override {}
    void showNotice(const std::string& text) override { error_ = text; }
    Answer askYesNoCancel(const std::string&, const std::string&) override { return Answer::No; }
    void showError(const std::string& text) override { error_ = text; }
    std::optional<std::string> chooseSaveFile() override { return std::nullopt; }
    std::optional<std::string> chooseOpenFile() override { return programPath_; }

    // The message LOAD showed, if any.
    const std::optional<std::string>& error() const { return error_; }

private:
    struct Controls {
        PumpChannelSettings shown;
        std::vector<std::string> targetUnits;
    };

    DosingState& state_;
    std::string programPath_;
    std::array<Controls, 2> controls_;
    std::optional<std::string> error_;
};
