#pragma once

#include <QString>

#include "console_controls.h"
#include "console_layout.h"

class DialogUnits;

// Creates every control of the layout tables on the console, in creation and tab
// order, the frames beneath the rest, placed by the dialog units of the console's
// font; returns the addressed ones.
ConsoleControls buildConsoleControls(QWidget& console, const DialogUnits& units);

// The text a label, clock or status line shows for the given text: without its
// mnemonic marks where the layout entry says so.
QString shownLabelText(const ConsoleLayout::LayoutEntry& entry, const QString& text);
