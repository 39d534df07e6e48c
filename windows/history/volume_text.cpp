/*
 * Qt wrappers around the history's shared number and volume words, so the window's text matches
 * the other listings.
 */
#include "volume_text.h"

#include "job_words.h"

QString numberText(double value)
{
    return QString::fromStdString(plainNumber(value));
}

QString volumeUnitText(bool millilitres)
{
    return millilitres ? QStringLiteral("ml") : QStringLiteral("ul");
}

QString volumeText(double microlitres, bool millilitres, bool lowerBound)
{
    // The bare volume is wrapped in a dose of zero duration to pass it through volumeWords.
    const DispensedDose dose{.milliseconds = 0, .microlitres = microlitres, .lowerBound = lowerBound};
    return QString::fromStdString(volumeWords(dose, millilitres ? "ml" : "ul"));
}
