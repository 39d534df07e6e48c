/*
 * Carries out control-socket commands on the console by the paths the operator's hand takes:
 * typing, picking, clicking buttons, or the program-file commands. execute dispatches by name.
 * get_state, stop and dismiss always run; set, load, save, run and home are refused while another
 * modal dialog is open. Each command that can show a box does so inside a RequestMessages scope,
 * so the console's boxes open without waiting and the first box's text becomes the command's
 * error.
 */
#include "control_commands.h"

#include <QApplication>
#include <QCheckBox>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <optional>

#include "console_job_bridge.h"
#include "console_key_filter.h"
#include "console_list.h"
#include "console_program_files.h"
#include "console_watch.h"
#include "control_fields.h"
#include "job_flags.h"
#include "list_choice.h"
#include "pump_console_dialog.h"
#include "request_messages.h"

using namespace ConsoleLayout;
using Result = ControlCommands::Result;

namespace {

// An empty error string marks success. A failure carries Undefined data.
Result success(QJsonValue data = QJsonValue::Null) { return {QString(), std::move(data)}; }
Result failure(const QString& error) { return {error, QJsonValue::Undefined}; }

// Whether every argument is a string and their count is within the bounds.
bool stringArgs(const QJsonArray& args, qsizetype least, qsizetype most)
{
    // For example, set needs exactly three strings (least and most both 3), and load takes one or
    // two.
    if (args.size() < least || args.size() > most)
        return false;
    return std::ranges::all_of(args, [](const QJsonValue& arg) { return arg.isString(); });
}

Result usage(const char* text) { return failure(QStringLiteral("usage: ") + QLatin1String(text)); }

// The first box the command showed names its refusal or failure.
Result outcomeOf(const RequestMessages& messages)
{
    // Only the first text counts; any later boxes are not reported.
    if (messages.texts().empty())
        return success();
    return failure(QString::fromStdString(messages.texts().front()));
}

QString quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

QString fieldTitle(const ControlField& field, Channel channel)
{
    // Reads "the " plus the field's name, " of " and the channel's title; set upper-cases the
    // first letter to start its error sentences.
    return QStringLiteral("the ") + QLatin1String(field.name) + QStringLiteral(" of ") + channelTitle(channel);
}

// A box of the console that waits for the operator (a file dialog, the save
// question, a refusal the operator caused) holds the commands that change
// anything until it is answered, as it holds the operator's hand.
bool dialogOpen(const PumpConsoleDialog& console)
{
    // The console itself is excluded, so only a dialog over it holds the changing commands.
    QWidget* modal = QApplication::activeModalWidget();
    return modal && modal != &console;
}

} // namespace

ControlCommands::ControlCommands(PumpConsoleDialog& console, ConsoleProgramFiles& files, const ConsoleWatch& watch,
                                 std::function<std::string()> portName)
    : console_(console), files_(files), watch_(watch), portName_(std::move(portName))
{
}

Result ControlCommands::execute(const QString& name, const QJsonArray& args)
{
    // These three run even while a dialog waits: they read the state, stop a job or close a job
    // message.
    if (name == QLatin1String("get_state"))
        return getState(args);
    if (name == QLatin1String("stop"))
        return press(STOP_BUTTON, args);
    if (name == QLatin1String("dismiss"))
        return dismiss(args);
    const bool changes = name == QLatin1String("set") || name == QLatin1String("load") || name == QLatin1String("save")
        || name == QLatin1String("run") || name == QLatin1String("home");
    // Unknown names are refused before the dialog check, so the error names the command rather
    // than the dialog.
    if (!changes)
        return failure(QStringLiteral("unknown command: ") + name);
    if (dialogOpen(console_))
        return failure(QStringLiteral("The console waits for an answer in a dialog on the screen."));
    if (name == QLatin1String("set"))
        return set(args);
    if (name == QLatin1String("load"))
        return load(args);
    if (name == QLatin1String("save"))
        return save(args);
    // Only run and home remain at this point; every other name has already returned.
    return press(name == QLatin1String("run") ? RUN_BUTTON : HOME_BUTTON, args);
}

Result ControlCommands::getState(const QJsonArray& args) const
{
    if (!args.isEmpty())
        return usage("get_state");
    QJsonObject fields, status, remaining;
    for (Channel channel : {Channel::A, Channel::B}) {
        const QString letter = channelLetter(channel);
        fields.insert(letter, shownValues(console_, channel));
        status.insert(letter, watch_.status(channel));
        remaining.insert(letter, qobject_cast<QLabel*>(console_.control(channelControls(channel).timeRemaining))->text());
    }
    const JobFlags& flags = console_.flags();
    // runActive is tested first, so if both flags were set the job reads as run.
    const char* job = flags.runActive ? "run" : flags.homeActive ? "home" : "none";
    const auto message = console_.jobBridge().openMessageText();
    // The port is an empty string when no port-name function was given; message is null when the
    // bridge gives no open message text.
    return success(QJsonObject{
        {"fields", fields},
        {"status", status},
        {"remaining", remaining},
        {"job", QLatin1String(job)},
        {"message", message ? QJsonValue(QString::fromStdString(*message)) : QJsonValue(QJsonValue::Null)},
        {"port", QString::fromStdString(portName_ ? portName_() : std::string())},
        {"program_path", QString::fromStdString(files_.commands().currentProgramPath())},
    });
}

// The text goes where the operator's hand would put it: typed into an edit
// (through the key filter's rules), picked in a list (by the list's rule), or
// a click on the check box; the control's own change reaction follows.
Result ControlCommands::set(const QJsonArray& args)
{
    if (!stringArgs(args, 3, 3))
        return usage("set CHANNEL FIELD TEXT, each a string");
    const auto channel = channelNamed(args[0].toString());
    if (!channel)
        return failure(QStringLiteral("no channel ") + quoted(args[0].toString()) + QStringLiteral(": A or B"));
    const ControlField* field = fieldNamed(args[1].toString());
    if (!field)
        return failure(QStringLiteral("no field ") + quoted(args[1].toString())
                       + QStringLiteral(": syringe size, diameter, flow rate, flow unit, target mode, target value,"
                                        " target unit or selection"));
    const QString text = args[2].toString();
    QWidget* control = console_.control(channelControls(*channel).*field->control);
    QString title = fieldTitle(*field, *channel);
    title[0] = title[0].toUpper();
    // A disabled control takes no operator input either, for example a panel control of a channel
    // that is not selected.
    if (!control->isEnabled())
        return failure(title + QStringLiteral(" cannot be changed now: its control is disabled."));
    // Declared before the change, so boxes shown by the control's change reaction are collected
    // and not waited on.
    const RequestMessages messages;
    if (auto* list = qobject_cast<ConsoleList*>(control)) {
        QStringList items;
        std::vector<std::string> itemTexts;
        for (int i = 0; i < list->count(); ++i) {
            items.append(list->itemText(i));
            itemTexts.push_back(items.back().toStdString());
        }
        // The list's own rule, as a file's value or a write of the records picks;
        // an empty text names no item (a hand always picks one).
        const auto index = text.isEmpty() ? std::nullopt : listChoice(itemTexts, text.toStdString());
        if (index) {
            // The change reaction that follows may show a box, and outcomeOf turns that box's text
            // into the error.
            list->choose(static_cast<int>(*index));
            return outcomeOf(messages);
        }
        return failure(title + QStringLiteral(": ") + quoted(text) + QStringLiteral(" is not one of ")
                       + items.join(QStringLiteral(", ")) + QLatin1Char('.'));
    }
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        // Empty when the text holds a character that cannot be typed, as the error below says.
        const auto typed = typedNumberText(text);
        if (!typed)
            return failure(title + QStringLiteral(" cannot take ") + quoted(text)
                           + QStringLiteral(": only digits, the decimal point and blanks can be typed."));
        // setText would silently cut text over maxLength, so longer text is refused instead.
        if (typed->size() > edit->maxLength())
            return failure(title + QStringLiteral(" cannot take more than ") + QString::number(edit->maxLength())
                           + QStringLiteral(" characters."));
        edit->setText(*typed);
        return outcomeOf(messages);
    }
    // The one control type left is the check box, which takes only "0" or "1".
    auto* check = qobject_cast<QCheckBox*>(control);
    if (text != QLatin1String("0") && text != QLatin1String("1"))
        return failure(title + QStringLiteral(": ") + quoted(text) + QStringLiteral(" is not 0 or 1."));
    // Clicks only on a difference, so setting the current state shows no reaction; a click emits
    // toggled as the hand's click does.
    if (check->isChecked() != (text == QLatin1String("1")))
        check->click();
    return outcomeOf(messages);
}

Result ControlCommands::load(const QJsonArray& args)
{
    // discard is recognised only as the second of two arguments; any other second word gives the
    // usage text.
    const bool discard = args.size() == 2 && args[1].toString() == QLatin1String("discard");
    if (!stringArgs(args, 1, 2) || (args.size() == 2 && !discard))
        return usage("load PATH [discard]");
    const RequestMessages messages;
    using NamedLoad = ProgramFileCommands::NamedLoad;
    // With discard, loadNamed is told to drop unsaved changes; without it, UnsavedChanges gives
    // its own error.
    switch (files_.commands().loadNamed(args[0].toString().toStdString(), discard)) {
    case NamedLoad::Loaded: return success();
    case NamedLoad::UnsavedChanges: return failure(QStringLiteral("unsaved changes"));
    case NamedLoad::Failed: break;
    }
    const Result result = outcomeOf(messages);
    // A failed load that showed no box still fails, with a generic text.
    return result.error.isEmpty() ? failure(QStringLiteral("not loaded")) : result;
}

// With a path, SAVE AS to it; without, SAVE to the current program file.
Result ControlCommands::save(const QJsonArray& args)
{
    if (!stringArgs(args, 0, 1))
        return usage("save [PATH]");
    const RequestMessages messages;
    if (!args.isEmpty()) {
        files_.commands().saveAsNamed(args[0].toString().toStdString());
        return outcomeOf(messages);
    }
    // SAVE without a path needs a current program file, and NO_FILE_PATH marks that there is none.
    if (files_.commands().currentProgramPath() == ProgramFileCommands::NO_FILE_PATH)
        return failure(QStringLiteral("There is no program file yet: save PATH names one."));
    files_.save();
    return outcomeOf(messages);
}

Result ControlCommands::press(int buttonId, const QJsonArray& args)
{
    // The usage names the command by its button id; stop reaches here too, through execute.
    if (!args.isEmpty())
        return usage(buttonId == RUN_BUTTON ? "run" : buttonId == HOME_BUTTON ? "home" : "stop");
    const RequestMessages messages;
    // The click runs the button's own reaction, including any refusal box, which outcomeOf turns
    // into the error.
    qobject_cast<QPushButton*>(console_.control(buttonId))->click();
    return outcomeOf(messages);
}

Result ControlCommands::dismiss(const QJsonArray& args)
{
    if (!args.isEmpty())
        return usage("dismiss");
    // dismiss skips the dialog check because it acts on the job's own message.
    if (!console_.jobBridge().dismissMessage())
        return failure(QStringLiteral("No job message is open."));
    return success();
}
