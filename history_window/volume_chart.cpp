/*
 * Chart view of a job's delivered volume: one line series per channel, kept for the life of the
 * view and attached to the chart only while the shown job has a curve for that channel. showJob
 * copies the job, builds its curves and a shared scale, re-adds the needed series as two-point
 * lines, sets axis titles and ranges, and emits summaryChanged when the text summary changes.
 * Hovering a point shows its value in the scale's units as a tooltip.
 */
#include "volume_chart.h"

#include <QLegendMarker>
#include <QLineSeries>
#include <QToolTip>
#include <QValueAxis>

#include "volume_text.h"

namespace {

const QColor channelColours[2] = {QColor(0x1f, 0x77, 0xb4), QColor(0xd6, 0x5f, 0x00)};

} // namespace

VolumeChart::VolumeChart(QWidget* parent) : QChartView(parent)
{
    setRenderHint(QPainter::Antialiasing);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Delivered volume chart"));
    chart()->legend()->setAlignment(Qt::AlignBottom);
    timeAxis_ = new QValueAxis(this);
    volumeAxis_ = new QValueAxis(this);
    timeAxis_->setLabelFormat(QStringLiteral("%g"));
    volumeAxis_->setLabelFormat(QStringLiteral("%g"));
    chart()->addAxis(timeAxis_, Qt::AlignBottom);
    chart()->addAxis(volumeAxis_, Qt::AlignLeft);
    for (Channel channel : {Channel::A, Channel::B}) {
        auto* series = new QLineSeries(this);
        series->setName(channelTitle(channel));
        series->setPointsVisible(true);
        connect(series, &QLineSeries::hovered, this,
                [this, channel](const QPointF& point, bool entering) { showValueAt(channel, point, entering); });
        series_[channelIndex(channel)] = series;
    }
    // Starts with no job, so the axes, title and summary are set from the outset.
    showJob(nullptr, {});
}

const QLineSeries* VolumeChart::seriesOf(Channel channel) const
{
    const QLineSeries* series = series_[channelIndex(channel)];
    // Null for a channel whose series is not on the chart, that is, one the shown job did not
    // move.
    return chart()->series().contains(const_cast<QLineSeries*>(series)) ? series : nullptr;
}

void VolumeChart::showJob(const JobView* job, const QDateTime& now)
{
    // The job is copied, so the caller's JobView need not outlive the call.
    job_ = job ? *job : JobView();
    curves_ = job ? volumeCurves(*job, now) : std::vector<VolumeCurve>();
    scale_ = chartScale(job_, curves_);
    for (QLineSeries* series : series_)
        if (chart()->series().contains(series))
            chart()->removeSeries(series);
    for (const VolumeCurve& curve : curves_) {
        QLineSeries* series = series_[channelIndex(curve.channel)];
        series->replace(QList<QPointF>{scale_.toChart(curve.from), scale_.toChart(curve.to)});
        QPen pen(channelColours[channelIndex(curve.channel)], 2.5);
        // Dashed marks the curve of an interrupted job.
        pen.setStyle(curve.dashed ? Qt::DashLine : Qt::SolidLine);
        series->setPen(pen);
        chart()->addSeries(series);
        series->attachAxis(timeAxis_);
        series->attachAxis(volumeAxis_);
    }
    timeAxis_->setTitleText(scale_.timeTitle());
    volumeAxis_->setTitleText(scale_.volumeTitle());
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
    const QString time = plainNumber(point.x()) + QLatin1Char(' ')
        + (scale_.timeUnit == TimeUnit::Seconds ? QStringLiteral("s") : scale_.timeUnit == TimeUnit::Minutes ? QStringLiteral("min") : QStringLiteral("h"));
    // The point is in chart units, so the volume is scaled back to microlitres before formatting.
    const QString volume = volumeText(point.y() * scale_.microlitresPerUnit, scale_.millilitres);
    QToolTip::showText(QCursor::pos(), QStringLiteral("%1\n%2 at %3").arg(channelTitle(channel), volume, time), this);
}
