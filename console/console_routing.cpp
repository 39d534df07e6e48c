/*
 * Wires the console's buttons and each channel's controls to the console's actions, and turns an
 * Enter key into the next step of the enter chain. Buttons act through their clicked signal. Enter
 * on a command id therefore clicks the button and runs the same route a mouse click does.
 */
#include "console_routing.h"

#include <QApplication>

#include "console_controls.h"
#include "console_layout.h"
#include "countdown_clock.h"
#include "enter_chain.h"
#include "pump_console_dialog.h"
#include "syringe_catalogue.h"

using namespace ConsoleLayout;

namespace {

void connectCommands(PumpConsoleDialog& console, const ConsoleControls& controls)
{
    // Every connection uses the console as its context, so it ends when the console is destroyed.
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

void connectChannel(PumpConsoleDialog& console, const ConsoleControls& controls, Channel channel)
{
    const ChannelControls& c = channelControls(channel);
    // Changing a unit, or typing a rate or target value, only refreshes the remaining time
    // preview; the syringe and mode lists have their own reactions.
    auto preview = [&console, channel] { previewRemainingTime(console.state(), channel, console); };
    QObject::connect(controls.list(c.syringeVolume), &ConsoleList::selectionChanged, &console,
                     [&console, channel] { selectSyringe(console.state(), channel, console); });
    QObject::connect(controls.list(c.targetMode), &ConsoleList::selectionChanged, &console,
                     [&console, channel] { changeTargetMode(console.state(), channel, console); });
    QObject::connect(controls.list(c.flowUnit), &ConsoleList::selectionChanged, &console, preview);
    QObject::connect(controls.list(c.targetUnit), &ConsoleList::selectionChanged, &console, preview);
    // textChanged also fires on setText, but writeControls blocks the signals while it writes.
    // Only the operator's typing reaches the preview.
    QObject::connect(controls.edit(c.flowRate), &QLineEdit::textChanged, &console, preview);
    QObject::connect(controls.edit(c.targetValue), &QLineEdit::textChanged, &console, preview);
    // clicked comes from the operator and not from setChecked, so writing the records does not run
    // the selection again.
    QObject::connect(controls.check(c.selected), &QCheckBox::clicked, &console,
                     [&console, channel] { console.applyChannelSelection(channel); });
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
    // Only focus inside this console counts; Enter on a widget of any other window is ignored.
    QWidget* focused = QApplication::focusWidget();
    if (!focused || !console.isAncestorOf(focused))
        return;
    // Controls carry their layout id in the controlId property. An id without a step leaves Enter
    // with no effect.
    const auto step = enterStep(focused->property("controlId").toInt());
    if (!step)
        return;
    using Command = EnterStep::Command;
    switch (step->command) {
    case Command::None:
        // A disabled target stops the chain. With focus on 1013 and channel B unticked, 1031 is
        // disabled and focus stays where it is.
        if (QWidget* target = controls.find(step->moveTo); target && target->isEnabled())
            target->setFocus(Qt::OtherFocusReason);
        return;
    case Command::Run:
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
