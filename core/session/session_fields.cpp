/*
 * Links the session's records in state_ with what its controls show in fields_, and routes
 * refusals and questions to the attached prompts. Every exchange in either direction also
 * refreshes selectedMirror_, the per-channel copy of each record's selection. With no prompts
 * attached, questions answer Cancel or nothing, and the first refusal is held in fileRefusal_.
 */
#include "session.h"

#include "program_file_prompts.h"

// The exchanges between the records and what the controls show.

void Session::readControls()
{
    fields_.readInto(state_);
    mirrorSelection();
}

void Session::writeControls()
{
    fields_.writeFrom(state_);
    mirrorSelection();
}

void Session::mirrorSelection()
{
    // Runs after every exchange, so the mirror always matches the record that was just read or
    // written.
    for (Channel channel : {Channel::A, Channel::B})
        selectedMirror_[channelIndex(channel)] = state_.record(channel).selected;
}

void Session::refillTargetUnits(Channel channel, const std::vector<std::string>& items)
{
    fields_.refillTargetUnits(channel, items);
}

void Session::applyChannelSelection(Channel channel)
{
    // The check box is read into the record first, so the panel's enabled state follows the box's
    // current tick.
    readControls();
    fields_.channel(channel).panelEnabled = state_.record(channel).selected != 0;
    runner_.selectionChanged();
}

void Session::setStatus(Channel channel, const std::string& text)
{
    fields_.channel(channel).status = text;
    publishChanges();
    tell(StatusEvent{channel, text});
}

void Session::showNotice(const std::string& text) { showFileRefusal(CommandResult::refused(text, RefusalBox::Notice)); }

void Session::showError(const std::string& text) { showFileRefusal(CommandResult::refused(text)); }

void Session::showFileRefusal(const CommandResult& refusal)
{
    // With no prompts attached, only the first refusal is kept; later ones are dropped while one
    // is held.
    if (prompts_)
        prompts_->show(refusal);
    else if (!fileRefusal_)
        fileRefusal_ = refusal;
}

ProgramFileConsole::Answer Session::askYesNoCancel(const std::string& caption, const std::string& text)
{
    return prompts_ ? prompts_->askYesNoCancel(caption, text) : Answer::Cancel;
}

std::optional<std::string> Session::chooseSaveFile()
{
    return prompts_ ? prompts_->chooseSaveFile() : std::nullopt;
}

std::optional<std::string> Session::chooseOpenFile()
{
    return prompts_ ? prompts_->chooseOpenFile() : std::nullopt;
}
