/*
 * A QChartView that draws one JobView's channels as line series against shared time and volume
 * axes. showJob copies the job, builds its curves and scale with the volume_curve functions, then
 * rebuilds the series and resets axes, title and summary. Hovering a series calls showValueAt,
 * which turns the chart point back into the job's units for a tool tip. summaryChanged fires only
 * when the summary text changes.
 */
#include "volume_chart.h"

#include <QLegendMarker>
#include <QLineSeries>
#include <QToolTip>
#include <QValueAxis>

#include "volume_text.h"

namespace {

// Indexed by channelIndex, so a channel keeps its colour whether or not the other one is charted.
const QColor channelColours[2] = {QColor(0x1f, 0x77, 0xb4), QColor(0xd6, 0x5f, 0x00)};

} // namespace

VolumeChart::VolumeChart(QWidget* parent) : QChartView(parent)
{
    setRenderHint(QPainter::Antialiasing);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Delivered volume chart"));
    chart()->legend()->setAlignment(Qt::AlignBottom);
    // The axes are made once, owned by the view, and reused by every showJob.
    timeAxis_ = new QValueAxis(this);
    volumeAxis_ = new QValueAxis(this);
    timeAxis_->setLabelFormat(QStringLiteral("%g"));
    volumeAxis_->setLabelFormat(QStringLiteral("%g"));
    chart()->addAxis(timeAxis_, Qt::AlignBottom);
    chart()->addAxis(volumeAxis_, Qt::AlignLeft);
    // Starts in the empty state: default scale, unit range on both axes and the "No job selected"
    // text.
    showJob(nullptr);
}

const QLineSeries* VolumeChart::seriesOf(Channel channel) const
{
    // Null when the current job has no curve for the channel, since showJob clears every slot
    // first.
    return series_[channelIndex(channel)];
}

void VolumeChart::showJob(const JobView* job)
{
    // A copy, so the caller's JobView need not outlive this call.
    job_ = job ? *job : JobView();
    curves_ = job ? volumeCurves(*job) : std::vector<VolumeCurve>();
    scale_ = chartScale(job_, curves_);
    // New series each time: a series that left the chart must not be changed
    // (Qt Charts then updates its removed item).
    chart()->removeAllSeries();
    series_ = {};
    for (const VolumeCurve& curve : curves_) {
        const Channel channel = curve.channel;
        auto* series = new QLineSeries;
        series->setName(channelTitle(channel));
        for (const QPointF& point : curve.points)
            series->append(scale_.toChart(point));
        QPen pen(channelColours[channelIndex(channel)], 2.5);
        pen.setStyle(curve.dashed ? Qt::DashLine : Qt::SolidLine);
        series->setPen(pen);
        series->setPointsVisible(true);
        connect(series, &QLineSeries::hovered, this,
                [this, channel](const QPointF& point, bool entering) { showValueAt(channel, point, entering); });
        chart()->addSeries(series);
        series_[channelIndex(channel)] = series;
        series->attachAxis(timeAxis_);
        series->attachAxis(volumeAxis_);
    }
    timeAxis_->setTitleText(scale_.timeTitle());
    volumeAxis_->setTitleText(scale_.volumeTitle());
    // Each axis runs from zero to the scale's range; applyNiceNumbers may then widen it to round
    // values.
    timeAxis_->setRange(0, scale_.timeRange);
    volumeAxis_->setRange(0, scale_.volumeRange);
    timeAxis_->applyNiceNumbers();
    volumeAxis_->applyNiceNumbers();
    chart()->setTitle(job ? QStringLiteral("Delivered volume, job started %1")
                                .arg(job->start.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                          : QStringLiteral("No job selected"));
    const QString summary = job ? chartSummary(*job, curves_) : QStringLiteral("No job selected.");
    setAccessibleDescription(summary);
    if (summary != summary_) {
        summary_ = summary;
        emit summaryChanged(summary_);
    }
}

void VolumeChart::showValueAt(Channel channel, QPointF point, bool entering)
{
    if (!entering) {
        QToolTip::hideText();
        return;
    }
    // The hovered point is already in chart units, so x only needs the unit label.
    const QString time = numberText(point.x()) + QLatin1Char(' ')
        + (scale_.timeUnit == TimeUnit::Seconds ? QStringLiteral("s") : scale_.timeUnit == TimeUnit::Minutes ? QStringLiteral("min") : QStringLiteral("h"));
    // Scaled back to microlitres because volumeText takes microlitres.
    const QString volume = volumeText(point.y() * scale_.microlitresPerUnit, scale_.millilitres);
    QToolTip::showText(QCursor::pos(), QStringLiteral("%1\n%2 at %3").arg(channelTitle(channel), volume, time), this);
}
