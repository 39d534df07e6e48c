/*
 * Formats volumes for display: the number is rounded to six significant digits in fixed notation,
 * trailing zeros are trimmed, then a unit and an optional "at least" prefix are added.
 */
#include "volume_text.h"

#include <cmath>

QString plainNumber(double value)
{
    const int integerDigits = value == 0 ? 1 : std::max(1, static_cast<int>(std::floor(std::log10(std::fabs(value)))) + 1);
    // The decimals left over from six digits. For 1234.5, log10 is about 3.09, which gives 4
    // integer digits and 2 decimals, so "1234.50" is trimmed to "1234.5". Values of a million or
    // more get no decimals.
    QString text = QString::number(value, 'f', std::max(0, 6 - integerDigits));
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    // A tiny negative value such as -0.0000001 rounds to "-0.00000", which is trimmed to "-0".
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

QString volumeUnitText(bool millilitres)
{
    return millilitres ? QStringLiteral("ml") : QStringLiteral("µl");
}

QString volumeText(double microlitres, bool millilitres, bool lowerBound)
{
    const QString text = plainNumber(millilitres ? microlitres / 1000 : microlitres) + QLatin1Char(' ') + volumeUnitText(millilitres);
    return lowerBound ? QStringLiteral("at least ") + text : text;
}
