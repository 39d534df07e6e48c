#pragma once

class ConsoleControls;
class PumpConsoleDialog;

// The routing table: connects each button, list, edit and check box of the
// console to its reaction. An exchange blocks the controls' signals, so no
// reaction runs from it.
void connectConsoleRoutes(PumpConsoleDialog& console, const ConsoleControls& controls);

// The Enter key: moves the focus one step along the Enter chain (never onto a
// disabled control), or presses RUN, HOME, STOP or EXIT when one has the focus.
void followEnterChain(PumpConsoleDialog& console, const ConsoleControls& controls);
