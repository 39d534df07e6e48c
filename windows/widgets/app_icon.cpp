#include "app_icon.h"

#include <QDirIterator>

// The resource holds one image per size, :/icons/<size>x<size>/pump-console.png,
// the same files the package installs into the hicolor icon theme.
QIcon appIcon()
{
    QIcon icon;
    QDirIterator images(QStringLiteral(":/icons"), {QStringLiteral("pump-console.png")}, QDir::Files, QDirIterator::Subdirectories);
    while (images.hasNext())
        icon.addFile(images.next());
    return icon;
}
