#pragma once

#include <QIcon>

// The program's icon, a syringe, in a 32 x 32 and a 16 x 16 image.
QIcon appIcon();
