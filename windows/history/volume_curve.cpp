/*
 * Turns a JobView's channels into curves in seconds and microlitres, picks axis units that fit
 * their extent, and writes the sentences that summarise them. volumeCurves builds at most one
 * curve per used channel, A first; chartScale and chartSummary both read those curves together
 * with the JobView they came from.
 */
#include "volume_curve.h"

#include <algorithm>

#include "volume_text.h"

QString channelTitle(Channel channel)
{
    return channel == Channel::A ? QStringLiteral("Syringe Pump A") : QStringLiteral("Syringe Pump B");
}

std::optional<VolumeCurve> volumeCurve(const JobView& job, Channel channel)
{
    const ChannelView& dose = job.channels[channelIndex(channel)];
    // An unused channel gets no curve, so volumeCurves leaves it out.
    if (!dose.used)
        return std::nullopt;
    VolumeCurve curve;
    curve.channel = channel;
    curve.growing = job.state == JobState::Running;
    // A sequence's channel is drawn through its step corners and ends at its last corner.
    if (!dose.stepCorners.empty()) {
        curve.points = dose.stepCorners;
        curve.plannedEnd = curve.end();
    } else {
        // A run is one straight line from start of motion at zero to end of motion at the
        // delivered volume. Example: starts at 2 s, moves 10 s, 50 µl, giving (2, 0) and (12, 50);
        // if running with a 60 s, 300 µl plan, plannedEnd is (62, 300).
        curve.points = {QPointF(dose.fromSeconds, 0), QPointF(dose.fromSeconds + dose.movedSeconds, dose.microlitres)};
        curve.plannedEnd = curve.growing ? QPointF(dose.fromSeconds + dose.plannedSeconds, dose.plannedMicrolitres)
                                         : curve.end();
    }
    // Only an interrupted job is dashed; a running one is solid and growing.
    curve.dashed = job.state == JobState::Interrupted;
    return curve;
}

std::vector<VolumeCurve> volumeCurves(const JobView& job)
{
    std::vector<VolumeCurve> curves;
    for (Channel channel : {Channel::A, Channel::B})
        if (auto curve = volumeCurve(job, channel))
            curves.push_back(*curve);
    return curves;
}

QString ChartScale::timeTitle() const
{
    switch (timeUnit) {
    case TimeUnit::Seconds:
        return QStringLiteral("Time (s)");
    case TimeUnit::Minutes:
        return QStringLiteral("Time (min)");
    case TimeUnit::Hours:
        return QStringLiteral("Time (h)");
    }
    return {};
}

QString ChartScale::volumeTitle() const
{
    return QStringLiteral("Delivered volume (%1)").arg(volumeUnitText(millilitres));
}

QPointF ChartScale::toChart(QPointF secondsAndMicrolitres) const
{
    return {secondsAndMicrolitres.x() / secondsPerUnit, secondsAndMicrolitres.y() / microlitresPerUnit};
}

ChartScale chartScale(const JobView& job, const std::vector<VolumeCurve>& curves)
{
    double seconds = 0;
    double microlitres = 0;
    for (const VolumeCurve& curve : curves) {
        // Planned ends count too, so a running job's axes already fit its whole plan.
        seconds = std::max({seconds, curve.end().x(), curve.plannedEnd.x()});
        microlitres = std::max({microlitres, curve.end().y(), curve.plannedEnd.y()});
    }
    ChartScale scale;
    // Over 7200 s uses hours, over 120 s minutes, else seconds. Example: 150 s gives minutes and a
    // time range of 2.5.
    if (seconds > 2 * 3600) {
        scale.timeUnit = TimeUnit::Hours;
        scale.secondsPerUnit = 3600;
    } else if (seconds > 120) {
        scale.timeUnit = TimeUnit::Minutes;
        scale.secondsPerUnit = 60;
    }
    // Millilitres only when every charted channel's unit is ml; with no curves the chart stays in
    // microlitres.
    scale.millilitres = !curves.empty() && std::all_of(curves.begin(), curves.end(), [&](const VolumeCurve& curve) {
        return job.channels[channelIndex(curve.channel)].millilitres;
    });
    scale.microlitresPerUnit = scale.millilitres ? 1000 : 1;
    // An empty extent keeps a range of 1 so neither axis has zero width.
    scale.timeRange = seconds > 0 ? seconds / scale.secondsPerUnit : 1;
    scale.volumeRange = microlitres > 0 ? microlitres / scale.microlitresPerUnit : 1;
    return scale;
}

QString chartSummary(const JobView& job, const std::vector<VolumeCurve>& curves)
{
    QStringList sentences;
    for (const VolumeCurve& curve : curves) {
        const ChannelView& dose = job.channels[channelIndex(curve.channel)];
        // A sequence's volume is told over its steps, below.
        if (!dose.total.isEmpty())
            continue;
        // A dashed curve or a recorded lower bound both make the volume read as a minimum.
        const bool lowerBound = curve.dashed || dose.lowerBound;
        QString volume = volumeText(curve.end().y(), dose.millilitres, lowerBound);
        if (curve.growing)
            volume += QStringLiteral(" so far");
        sentences << QStringLiteral("%1: %2, %3.").arg(channelTitle(curve.channel), volume, job.outcome);
    }
    for (Channel channel : {Channel::A, Channel::B})
        if (const QString& total = job.channels[channelIndex(channel)].total; !total.isEmpty())
            sentences << QStringLiteral("%1: %2 over its steps, %3.").arg(channelTitle(channel), total, job.outcome);
    // With no charted channel and no sequence total, only the outcome is told.
    if (sentences.isEmpty())
        return QStringLiteral("No volume delivered: %1.").arg(job.outcome);
    return sentences.join(QLatin1Char(' '));
}
