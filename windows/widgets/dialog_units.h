#pragma once

#include <QFont>
#include <QRect>

// Dialog units of a font: one horizontal unit is a quarter of the font's average
// character width, one vertical unit an eighth of its character height.
class DialogUnits {
public:
    DialogUnits(int averageCharWidth, int charHeight);

    static DialogUnits of(const QFont& font);

    int toPixelsX(int units) const;
    int toPixelsY(int units) const;
    QRect toPixels(int x, int y, int w, int h) const;

private:
    int averageCharWidth_;
    int charHeight_;
};

// "MS Sans Serif" 8 pt, or the platform's default UI font at 8 pt where that
// family is not installed.
QFont dialogFont();
