#pragma once

#include <QIcon>

// The program's icon, a syringe, from the images the program builds in under
// :/icons/<size>x<size>/pump-console.png (the icon theme's own files).
QIcon appIcon();
