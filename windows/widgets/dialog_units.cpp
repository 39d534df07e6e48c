/*
 * Converts dialog units to pixels from a font's rounded average letter width and line height, and
 * picks the dialog font, falling back to the application font at 8 pt.
 */
#include "dialog_units.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>

namespace {

// The width of the 52 letters, averaged and rounded to whole pixels.
int averageLetterWidth(const QFontMetrics& metrics)
{
    const int width = metrics.horizontalAdvance(
        QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    // Dividing the 52-letter width by 26 gives twice the average; adding 1 and halving rounds half
    // up. Example: 390 px gives 15, then 8 for an average of 7.5.
    return (width / 26 + 1) / 2;
}

// value * numerator / denominator, rounded half away from zero.
int scaleRounded(int value, int numerator, int denominator)
{
    // Multiplied in 64 bits so a large value times the font size cannot overflow int.
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    // Integer division truncates toward zero, so half is added or subtracted first. Example: 10
    // units at width 7 gives (70 + 2) / 4 = 18.
    return static_cast<int>(product >= 0 ? (product + half) / denominator
                                         : (product - half) / denominator);
}

} // namespace

DialogUnits::DialogUnits(int averageCharWidth, int charHeight)
    : averageCharWidth_(averageCharWidth), charHeight_(charHeight)
{
}

DialogUnits DialogUnits::of(const QFont& font)
{
    const QFontMetrics metrics(font);
    return DialogUnits(averageLetterWidth(metrics), metrics.height());
}

int DialogUnits::toPixelsX(int units) const { return scaleRounded(units, averageCharWidth_, 4); }
int DialogUnits::toPixelsY(int units) const { return scaleRounded(units, charHeight_, 8); }

QRect DialogUnits::toPixels(int x, int y, int w, int h) const
{
    return QRect(toPixelsX(x), toPixelsY(y), toPixelsX(w), toPixelsY(h));
}

QFont dialogFont()
{
    QFont font(QStringLiteral("MS Sans Serif"), 8);
    // QFontInfo reports the family actually matched, so a substituted font fails this test and the
    // fallback is used.
    if (QFontInfo(font).family() == QLatin1String("MS Sans Serif"))
        return font;
    QFont fallback = QApplication::font();
    fallback.setPointSize(8);
    return fallback;
}
