/*
 * Paints the program icon in code. A syringe is drawn with QPainter onto transparent pixmaps, and
 * the 32 and 16 pixel images are added to one QIcon.
 */
#include "app_icon.h"

#include <QPainter>
#include <QPixmap>

namespace {

// A syringe lying across the square: barrel, plunger and needle.
QPixmap syringeImage(int size)
{
    QPixmap image(size, size);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The drawing uses a 32-unit grid centred on the origin and turned 45 degrees, so the same
    // coordinates serve every size. At size 16, for example, the scale is 0.5.
    painter.scale(size / 32.0, size / 32.0);
    painter.translate(16, 16);
    painter.rotate(-45);
    painter.setPen(QPen(Qt::black, 1.5));
    painter.setBrush(QColor(0x80, 0xc0, 0xff));
    painter.drawRect(QRectF(-9, -4, 16, 8));                  // barrel
    painter.setBrush(Qt::darkGray);
    painter.drawRect(QRectF(-15, -1, 6, 2));                  // plunger rod
    painter.drawRect(QRectF(-16, -4, 1.5, 8));                // thumb rest
    painter.drawLine(QPointF(7, 0), QPointF(15, 0));          // needle
    return image;
}

} // namespace

QIcon appIcon()
{
    QIcon icon;
    icon.addPixmap(syringeImage(32));
    icon.addPixmap(syringeImage(16));
    return icon;
}
