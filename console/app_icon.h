#pragma once

#include <QIcon>

// The program's icon, a syringe, in every size the icon theme has it
// (16 x 16 to 256 x 256), built into the program.
QIcon appIcon();
