/*
 * Derives the chart's volume curves from a JobView and picks a shared scale. Each moved channel
 * gives a straight line from its motion start at zero volume: for a running job without a recorded
 * volume the end follows the clock at flow times step ratio, capped at the planned duration, and
 * the planned end is kept for the axis range; otherwise the line ends at the recorded volume and
 * moved time. chartScale sizes both axes to the furthest point of any curve, and chartSummary puts
 * each curve into a sentence.
 */
#include "volume_curve.h"

#include <algorithm>

#include "volume_text.h"

namespace {

double secondsBetween(const QDateTime& from, const QDateTime& to)
{
    return static_cast<double>(from.msecsTo(to)) / 1000.0;
}

} // namespace

QString channelTitle(Channel channel)
{
    return channel == Channel::A ? QStringLiteral("Syringe Pump A") : QStringLiteral("Syringe Pump B");
}

std::optional<VolumeCurve> volumeCurve(const JobView& job, Channel channel, const QDateTime& now)
{
    const ChannelView& dose = job.channels[channelIndex(channel)];
    if (!dose.used)
        return std::nullopt;
    VolumeCurve curve;
    curve.channel = channel;
    // Offset of the motion start from the job start, never below 0; 0 when the motion start is
    // unknown.
    const double startOffset = dose.movingFrom.isValid() ? std::max(0.0, secondsBetween(job.start, dose.movingFrom)) : 0.0;
    curve.from = QPointF(startOffset, 0);
    const double rate = dose.flowMicrolitresPerSecond * dose.stepRatio;
    if (job.state == JobState::Running && !dose.microlitres) {
        // Example: moving since 40 s ago with a 30 s plan clamps to 30 s; a clock earlier than the
        // motion start gives 0.
        const double moved = dose.movingFrom.isValid()
            ? std::clamp(secondsBetween(dose.movingFrom, now), 0.0, dose.durationSeconds) : 0.0;
        curve.to = QPointF(startOffset + moved, rate * moved);
        curve.plannedEnd = QPointF(startOffset + dose.durationSeconds, rate * dose.durationSeconds);
        curve.growing = true;
        return curve;
    }
    curve.to = QPointF(startOffset + dose.movedSeconds, dose.microlitres.value_or(0));
    // A finished curve has no projection, so its planned end is its end.
    curve.plannedEnd = curve.to;
    curve.dashed = job.state == JobState::Interrupted;
    return curve;
}

std::vector<VolumeCurve> volumeCurves(const JobView& job, const QDateTime& now)
{
    std::vector<VolumeCurve> curves;
    for (Channel channel : {Channel::A, Channel::B})
        if (auto curve = volumeCurve(job, channel, now))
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
        seconds = std::max({seconds, curve.to.x(), curve.plannedEnd.x()});
        microlitres = std::max({microlitres, curve.to.y(), curve.plannedEnd.y()});
    }
    ChartScale scale;
    // Example: a furthest point at 300 s is over 120 s, so minutes are used and timeRange is 5;
    // beyond 7,200 s hours are used.
    if (seconds > 2 * 3600) {
        scale.timeUnit = TimeUnit::Hours;
        scale.secondsPerUnit = 3600;
    } else if (seconds > 120) {
        scale.timeUnit = TimeUnit::Minutes;
        scale.secondsPerUnit = 60;
    }
    // Millilitres only when every curve's channel uses them; with no curves the volume stays in
    // microlitres.
    scale.millilitres = !curves.empty() && std::all_of(curves.begin(), curves.end(), [&](const VolumeCurve& curve) {
        return job.channels[channelIndex(curve.channel)].millilitres;
    });
    scale.microlitresPerUnit = scale.millilitres ? 1000 : 1;
    // An empty or zero-length chart still gets a range of 1 unit on each axis.
    scale.timeRange = seconds > 0 ? seconds / scale.secondsPerUnit : 1;
    scale.volumeRange = microlitres > 0 ? microlitres / scale.microlitresPerUnit : 1;
    return scale;
}

QString chartSummary(const JobView& job, const std::vector<VolumeCurve>& curves)
{
    QStringList sentences;
    for (const VolumeCurve& curve : curves) {
        const ChannelView& dose = job.channels[channelIndex(curve.channel)];
        // An interrupted curve is reported as a lower bound even when the dose itself is not.
        const bool lowerBound = curve.dashed || dose.lowerBound;
        QString volume = volumeText(curve.to.y(), dose.millilitres, lowerBound);
        if (curve.growing)
            volume += QStringLiteral(" so far");
        sentences << QStringLiteral("%1: %2, %3.").arg(channelTitle(curve.channel), volume, job.outcome);
    }
    if (sentences.isEmpty())
        return QStringLiteral("No volume delivered: %1.").arg(job.outcome);
    return sentences.join(QLatin1Char(' '));
}
