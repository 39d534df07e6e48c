/*
 * Wires every console control to its reaction and handles the Enter key. Buttons call the
 * console's command methods or re-emit its file signals. Each list, edit and check box sends its
 * channel, a field index and the new value as text to console.changeValue. followEnterChain reads
 * the focused widget's controlId property, looks it up in the Enter chain, and then moves the
 * focus or clicks a command button.
 */
#include "console_routing.h"

#include <QApplication>

#include "channel_fields.h"
#include "console_controls.h"
#include "console_layout.h"
#include "enter_chain.h"
#include "pump_console_dialog.h"

using namespace ConsoleLayout;

namespace {

void connectCommands(PumpConsoleDialog& console, const ConsoleControls& controls)
{
    // Captured by reference, which is fine because the lambda is used only inside this function.
    // The console is the context, so each connection ends with the console.
    auto onClick = [&](int id, auto reaction) {
        QObject::connect(controls.button(id), &QPushButton::clicked, &console, reaction);
    };
    onClick(RUN_BUTTON, [&console] { console.startRun(); });
    onClick(HOME_BUTTON, [&console] { console.startHome(); });
    onClick(STOP_BUTTON, [&console] { console.requestStop(); });
    onClick(EXIT_BUTTON, [&console] { console.guardedExit(); });
    // The program file commands are attached to these signals where they are made.
    onClick(LOAD_BUTTON, &PumpConsoleDialog::loadClicked);
    onClick(SAVE_BUTTON, &PumpConsoleDialog::saveClicked);
    onClick(SAVE_AS_BUTTON, &PumpConsoleDialog::saveAsClicked);
}

// Every value the hand changes goes to the session, which runs the change
// reactions (syringe defaults, the remaining time, the mode's units, the
// panel's selection); the window then draws what the session shows.
void connectChannel(PumpConsoleDialog& console, const ConsoleControls& controls, Channel channel)
{
    const ChannelControls& c = channelControls(channel);
    auto onPick = [&](int id, std::size_t field) {
        ConsoleList* list = controls.list(id);
        // Sends the item's text, not its index, read when the operator's choice is signalled.
        QObject::connect(list, &ConsoleList::selectionChanged, &console, [&console, list, channel, field] {
            console.changeValue(channel, field, list->currentText().toStdString());
        });
    };
    auto onType = [&](int id, std::size_t field) {
        // Every keystroke sends the whole edit text, even a partial number such as "1.".
        QObject::connect(controls.edit(id), &QLineEdit::textChanged, &console,
                         [&console, channel, field](const QString& text) {
                             console.changeValue(channel, field, text.toStdString());
                         });
    };
    onPick(c.syringeVolume, SYRINGE_SIZE_FIELD);
    onType(c.syringeDiameter, DIAMETER_FIELD);
    onType(c.flowRate, FLOW_RATE_FIELD);
    onPick(c.flowUnit, FLOW_UNIT_FIELD);
    onPick(c.targetMode, TARGET_MODE_FIELD);
    onType(c.targetValue, TARGET_VALUE_FIELD);
    onPick(c.targetUnit, TARGET_UNIT_FIELD);
    // clicked fires only on the operator's click, not on setChecked, and the session gets "1" or
    // "0".
    QObject::connect(controls.check(c.selected), &QCheckBox::clicked, &console, [&console, channel](bool ticked) {
        console.changeValue(channel, SELECTION_FIELD, ticked ? "1" : "0");
    });
}

} // namespace

void connectConsoleRoutes(PumpConsoleDialog& console, const ConsoleControls& controls)
{
    connectCommands(console, controls);
    connectChannel(console, controls, Channel::A);
    connectChannel(console, controls, Channel::B);
}

void followEnterChain(PumpConsoleDialog& console, const ConsoleControls& controls)
{
    // With the focus in a message box or dialog outside the console, Enter does nothing here.
    QWidget* focused = QApplication::focusWidget();
    if (!focused || !console.isAncestorOf(focused))
        return;
    // A widget without the property reads as 0. No control id is 0 (they are -1 or 1000 and up),
    // so it falls out of the chain.
    const auto step = enterStep(focused->property("controlId").toInt());
    if (!step)
        return;
    using Command = EnterStep::Command;
    switch (step->command) {
    case Command::None:
        // A disabled or unknown target leaves the focus where it is.
        if (QWidget* target = controls.find(step->moveTo); target && target->isEnabled())
            target->setFocus(Qt::OtherFocusReason);
        return;
    case Command::Run:
        // click() emits clicked, so Enter on RUN takes the same route as a mouse click.
        controls.button(RUN_BUTTON)->click();
        return;
    case Command::Home:
        controls.button(HOME_BUTTON)->click();
        return;
    case Command::Stop:
        controls.button(STOP_BUTTON)->click();
        return;
    case Command::Exit:
        controls.button(EXIT_BUTTON)->click();
        return;
    }
}
