/*
 * The console's commands, each applied on the session's thread. Nearly every command first applies
 * the changes the job thread has handed over, then checks its refusals: a running sequence, an
 * operator answering a dialog, or a disabled control. It then changes the fields, the program file
 * or the job runner, and publishes what changed as events. Every event goes through `tell`, which
 * holds events back while job changes are applied. While a sequence runs, `tell` also hands each
 * event to it, after the views.
 */
#include "session.h"

#include <algorithm>
#include <utility>

#include "countdown_clock.h"
#include "list_choice.h"
#include "number_text.h"
#include "program_file_prompts.h"
#include "run_plan.h"
#include "syringe_catalogue.h"

namespace {

// The order in which `publishChanges` tells the channels: A's events always come before B's.
constexpr std::array<Channel, 2> CHANNELS = {Channel::A, Channel::B};

// An edit of the console holds at most this many characters.
constexpr std::size_t EDIT_CAPACITY = 32767;

// The refusal for any command that would change what an operator is being asked about, while
// prompts are open or a hold is counted.
constexpr const char* HELD_TEXT = "The console waits for an answer in a dialog on the screen.";

std::string quoted(const std::string& text) { return '"' + text + '"'; }

std::string fieldTitle(const ChannelField& field, Channel channel)
{
    return "The " + std::string(field.name) + " of " + channelTitle(channel);
}

std::string joined(const std::vector<std::string>& items)
{
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : ", ") + item;
    return text;
}

// The field must be an element of `CHANNEL_FIELDS` itself, not a copy, since its index comes from
// the pointer difference; for example, the third element gives 2.
std::size_t fieldIndex(const ChannelField& field) { return std::size_t(&field - CHANNEL_FIELDS.data()); }

} // namespace

// The first `writeControls` writes the empty records and the second writes them with the defaults
// applied. The stop request stays set until RUN or HOME clears it.
Session::Session(SessionLoop& loop, JobQueue& link, ProgramFileStore& store)
    : loop_(loop), files_(state_, flags_, *this, store), runner_(flags_, *this, link), store_(store)
{
    // The start-up state: empty records written, then the defaults; no job and
    // no stop pending until RUN or HOME clears it.
    writeControls();
    for (PumpChannelSettings& record : state_.records)
        applyDefaults(record);
    writeControls();
    flags_.stopRequested = true;
    // A snapshot of the start-up fields, so the first `publishChanges` tells only what has
    // differed since then.
    published_ = {fields_.channel(Channel::A), fields_.channel(Channel::B)};
}

Session::~Session()
{
    // `shutdown` runs first so the job's end is still told. After that, `alive_` lets tasks
    // already posted to the loop find the session gone.
    shutdown();
    *alive_ = false;
}

void Session::subscribe(SessionListener& listener) { listeners_.push_back(&listener); }

void Session::unsubscribe(SessionListener& listener) { std::erase(listeners_, &listener); }

void Session::tell(const SessionEvent& event)
{
    if (heldEvents_)
        heldEvents_->push_back(event);
    else
        tellListeners(event);
    // The sequence acts on what its step did once every view has been told,
    // or, while job changes are applied, at once: the views' turn comes after.
    if (sequence_)
        withSequence([&](SequenceRunner& runner) { runner.sessionEvent(event); });
}

void Session::tellListeners(const SessionEvent& event)
{
    // Iterates over a copy, so a listener may subscribe or unsubscribe while it is told. The find
    // skips a listener that an earlier one removed during this round; a listener added during the
    // round hears only later events.
    const std::vector<SessionListener*> listeners = listeners_;
    for (SessionListener* listener : listeners)
        if (std::ranges::find(listeners_, listener) != listeners_.end())
            listener->sessionEvent(event);
}

void Session::publishChanges()
{
    bool enabledChanged = false;
    for (Channel channel : CHANNELS) {
        const ShownChannel& now = fields_.channel(channel);
        ShownChannel& was = published_[channelIndex(channel)];
        // A value or a list's items changing gives one `FieldsEvent`; a remaining-time change is
        // told apart, with its new text.
        const bool values = now.values != was.values || now.items != was.items;
        const bool remaining = now.timeRemaining != was.timeRemaining;
        // Collected over both channels, so one change of controls yields at most one
        // `EnabledEvent`.
        enabledChanged |= now.checkBoxEnabled != was.checkBoxEnabled || now.panelEnabled != was.panelEnabled;
        // The snapshot is updated before telling, so a listener that calls a command during the
        // event does not have this change told a second time.
        was = now;
        if (values)
            tell(FieldsEvent{channel});
        if (remaining)
            tell(RemainingEvent{channel, now.timeRemaining});
    }
    if (enabledChanged)
        tell(EnabledEvent{});
}

std::optional<CommandResult> Session::heldRefusal() const
{
    // Refuses while prompts are open or any `holdForOperator(true)` is still unmatched.
    if (prompts_ || holds_ > 0)
        return CommandResult::refused(HELD_TEXT);
    return std::nullopt;
}

CommandResult Session::set(Channel channel, const ChannelField& field, const std::string& text)
{
    // Applying the job's changes first means the refusal checks see the job's latest state.
    takeJobChanges();
    if (auto held = heldRefusal())
        return *held;
    const CommandResult result = setValue(channel, field, text);
    publishChanges();
    return result;
}

CommandResult Session::setValue(Channel channel, const ChannelField& field, const std::string& text)
{
    ShownChannel& shown = fields_.channel(channel);
    std::string& value = shown.values[fieldIndex(field)];
    const std::string title = fieldTitle(field, channel);
    // A hand cannot change a control that is disabled: a channel's panel while
    // it is not selected, its check box while a job keeps it.
    if (!(field.kind == FieldKind::Check ? shown.checkBoxEnabled : shown.panelEnabled))
        return CommandResult::refused(title + " cannot be changed now: its control is disabled.");
    switch (field.kind) {
    case FieldKind::Edit: {
        // Empty when any character cannot be typed on the keys; the text is then refused whole.
        const auto typed = typedNumberText(text);
        if (!typed)
            return CommandResult::refused(title + " cannot take " + quoted(text)
                                          + ": only digits, the decimal point and blanks can be typed.");
        // 32767 characters are taken; 32768 are refused.
        if (typed->size() > EDIT_CAPACITY)
            return CommandResult::refused(title + " cannot take more than " + std::to_string(EDIT_CAPACITY)
                                          + " characters.");
        // An unchanged value triggers no reactions, and `publishChanges` finds nothing to tell.
        if (value == *typed)
            return CommandResult::done();
        value = *typed;
        // A syringe diameter change does not preview the remaining time.
        if (field.text != &PumpChannelSettings::syringeDiameter)
            previewRemainingTime(state_, channel, *this);
        return CommandResult::done();
    }
    case FieldKind::List: {
        const std::vector<std::string>& items = shown.items[fieldIndex(field)];
        // An empty text names no item and is refused. With items "1 ml" and "5 ml", the refusal
        // ends "is not one of 1 ml, 5 ml."
        const auto index = text.empty() ? std::nullopt : listChoice(items, text);
        if (!index)
            return CommandResult::refused(title + ": " + quoted(text) + " is not one of " + joined(items) + ".");
        if (value == items[*index])
            return CommandResult::done();
        value = items[*index];
        // The syringe volume and the target mode have their own reactions; every other list
        // previews the remaining time.
        if (field.text == &PumpChannelSettings::syringeVolume)
            selectSyringe(state_, channel, *this);
        else if (field.text == &PumpChannelSettings::targetMode)
            changeTargetMode(state_, channel, *this);
        else
            previewRemainingTime(state_, channel, *this);
        return CommandResult::done();
    }
    case FieldKind::Check:
        // A check box takes only "0" or "1"; "true", "01" and "" are refused.
        if (text != "0" && text != "1")
            return CommandResult::refused(title + ": " + quoted(text) + " is not 0 or 1.");
        if (value == text)
            return CommandResult::done();
        value = text;
        applyChannelSelection(channel);
        return CommandResult::done();
    }
    return CommandResult::done();
}

CommandResult Session::fileCommand(const std::function<void()>& command)
{
    takeJobChanges();
    // Cleared so the result holds only a refusal made by this command; `exchange` clears it again
    // for the next one.
    fileRefusal_.reset();
    command();
    publishChanges();
    return std::exchange(fileRefusal_, std::nullopt).value_or(CommandResult::done());
}

CommandResult Session::load(const std::string& path, bool discardChanges)
{
    takeJobChanges();
    if (auto refused = refusedDuringSequence("Please stop the running program before opening a program",
                                             RefusalBox::Notice))
        return *refused;
    // While a job is active, the hold for the operator does not refuse LOAD.
    if (!flags_.jobActive())
        if (auto held = heldRefusal())
            return *held;
    using NamedLoad = ProgramFileCommands::NamedLoad;
    NamedLoad loaded = NamedLoad::Failed;
    const CommandResult result = fileCommand([&] { loaded = files_.loadNamed(path, discardChanges); });
    if (loaded == NamedLoad::UnsavedChanges)
        return CommandResult::refused("unsaved changes");
    // A failed load that reported nothing through the file console still returns a refusal rather
    // than done.
    if (loaded == NamedLoad::Failed && result.ok())
        return CommandResult::refused("not loaded");
    return result;
}

CommandResult Session::save(const std::optional<std::string>& path)
{
    takeJobChanges();
    // Refused while any job is active or a sequence runs, even between its steps.
    if (flags_.jobActive() || job_ == Job::Sequence)
        return CommandResult::refused("Please stop the running program before saving", RefusalBox::Notice);
    if (auto held = heldRefusal())
        return *held;
    if (path)
        return fileCommand([&] { files_.saveAsNamed(*path); });
    // SAVE without a path needs a current file; otherwise the caller is told to name one.
    if (files_.currentProgramPath() == ProgramFileCommands::NO_FILE_PATH)
        return CommandResult::refused("There is no program file yet: save PATH names one.");
    return fileCommand([&] { files_.save(); });
}

CommandResult Session::run()
{
    takeJobChanges();
    if (auto refused = refusedDuringSequence("One Program Already Running", RefusalBox::Application))
        return *refused;
    if (!flags_.jobActive())
        if (auto held = heldRefusal())
            return *held;
    const RunVerdict verdict = planRun(state_, flags_, *this);
    // Published before the verdict is checked, so the plans and durations show even when RUN is
    // refused.
    publishChanges();
    if (!verdict.goAhead())
        return CommandResult::refused(*verdict.refusal);
    // Starts only after every check passed, with the plans `planRun` left in the state.
    runner_.startRunJob(state_.plans);
    return CommandResult::done();
}

CommandResult Session::plan()
{
    takeJobChanges();
    // A dry run does not check for a sequence or a hold, and never starts a job.
    const RunVerdict verdict = planRun(state_, flags_, *this);
    publishChanges();
    return verdict.goAhead() ? CommandResult::done() : CommandResult::refused(*verdict.refusal);
}

CommandResult Session::home()
{
    takeJobChanges();
    if (auto refused = refusedDuringSequence("One Program Already Running", RefusalBox::Application))
        return *refused;
    if (!flags_.jobActive())
        if (auto held = heldRefusal())
            return *held;
    if (const auto refusal = homeCommand(flags_, state_, runner_))
        return CommandResult::refused(*refusal);
    return CommandResult::done();
}

CommandResult Session::stop()
{
    takeJobChanges();
    // During a sequence, STOP ends the whole sequence rather than only the step's job.
    if (sequence_)
        withSequence([](SequenceRunner& runner) { runner.stop(); });
    else
        runner_.stop();
    return CommandResult::done();
}

CommandResult Session::dismiss()
{
    takeJobChanges();
    if (!openMessage_)
        return CommandResult::refused("No job message is open.");
    openMessage_.reset();
    {
        const std::lock_guard lock(mutex_);
        // Under the mutex, because the job thread waits on this promise. `release` sets the
        // promise at most once.
        if (waiting_)
            waiting_->release();
        waiting_.reset();
    }
    // The views hear of the dismissal before the sequence acts on it.
    tell(MessageDismissedEvent{});
    if (sequence_)
        withSequence([](SequenceRunner& runner) { runner.messageDismissed(); });
    return CommandResult::done();
}

void Session::withPrompts(ProgramFilePrompts& prompts, const std::function<void()>& command)
{
    takeJobChanges();
    // Prompts may nest: the outer prompts are restored once the command returns.
    ProgramFilePrompts* const outer = std::exchange(prompts_, &prompts);
    command();
    prompts_ = outer;
    publishChanges();
}

void Session::loadAsking(ProgramFilePrompts& prompts)
{
    withPrompts(prompts, [this] { files_.load(); });
}

void Session::saveAsking(ProgramFilePrompts& prompts)
{
    withPrompts(prompts, [this] { files_.save(); });
}

void Session::saveAsAsking(ProgramFilePrompts& prompts)
{
    withPrompts(prompts, [this] { files_.saveAs(); });
}

bool Session::mayClose(ProgramFilePrompts& prompts)
{
    bool may = false;
    withPrompts(prompts, [&] { may = files_.mayClose(); });
    return may;
}

bool Session::fieldsChanged()
{
    readControls();
    // Reads the controls into the records first, so any typed value not yet read is compared too.
    return programOf(state_.records) != files_.storedProgram();
}

void Session::holdForOperator(bool held)
{
    // A count, not a flag: each `true` must be matched by a `false` before commands are taken
    // again.
    holds_ += held ? 1 : -1;
}

void Session::shutdown()
{
    {
        const std::lock_guard lock(mutex_);
        // Cleared so that no later message of the job waits.
        messagesHeld_ = false;
        if (waiting_)
            waiting_->release();
        waiting_.reset();
    }
    // Stops the active job and blocks until the link is idle.
    runner_.shutdown();
    // The job's last changes, its end among them, reach the listeners here.
    takeJobChanges();
}
