#pragma once

#include <QPointF>
#include <QString>

#include <optional>
#include <vector>

#include "channel.h"
#include "job_view.h"

// One channel's delivered volume over time: a straight line, as the pump steps
// at a constant rate, from the moment it started moving to its end (the
// recorded volume), or, while the job runs, to now; for a sequence, such a
// line per step, joined by flat ones where it waited. x is seconds since the
// job's start, y microlitres.
struct VolumeCurve {
    Channel channel = Channel::A;
    std::vector<QPointF> points;  // its corners, at least two
    QPointF plannedEnd;    // where a running channel's line will end; its end otherwise
    bool dashed = false;   // interrupted: known only up to its last moment
    bool growing = false;  // the job still runs

    QPointF end() const { return points.back(); }
};

std::optional<VolumeCurve> volumeCurve(const JobView& job, Channel channel);

// The curves of the job's used channels, A first.
std::vector<VolumeCurve> volumeCurves(const JobView& job);

enum class TimeUnit { Seconds, Minutes, Hours };

// The axes in the job's own units: seconds, minutes or hours to fit its
// length; ml when each charted channel's flow is in ml, else µl.
struct ChartScale {
    TimeUnit timeUnit = TimeUnit::Seconds;
    bool millilitres = false;
    double secondsPerUnit = 1;
    double microlitresPerUnit = 1;
    double timeRange = 1;    // in timeUnit
    double volumeRange = 1;  // in the volume unit

    QString timeTitle() const;
    QString volumeTitle() const;
    QPointF toChart(QPointF secondsAndMicrolitres) const;
};

ChartScale chartScale(const JobView& job, const std::vector<VolumeCurve>& curves);

// One sentence per charted channel: "Syringe Pump A: 416.8 µl, far limit."
QString chartSummary(const JobView& job, const std::vector<VolumeCurve>& curves);

QString channelTitle(Channel channel);
