#pragma once

#include <QChartView>

#include <array>

#include "job_view.h"
#include "volume_curve.h"

class QLineSeries;
class QValueAxis;

// The delivered volume of one job's channels over time, with a legend, the
// value under the pointer as a tool tip, and a text summary for assistive
// technology (the accessible description, and summaryChanged for a label).
class VolumeChart : public QChartView {
    Q_OBJECT
public:
    explicit VolumeChart(QWidget* parent = nullptr);

    // Shows the job, or an empty chart for none.
    void showJob(const JobView* job);

    const std::vector<VolumeCurve>& curves() const { return curves_; }
    const ChartScale& scale() const { return scale_; }
    QString summary() const { return summary_; }
    // The series drawn for a channel, or nothing when it is not charted.
    const QLineSeries* seriesOf(Channel channel) const;

signals:
    void summaryChanged(const QString& summary);

private:
    void showValueAt(Channel channel, QPointF point, bool entering);

    std::array<QLineSeries*, 2> series_{};
    QValueAxis* timeAxis_ = nullptr;
    QValueAxis* volumeAxis_ = nullptr;
    std::vector<VolumeCurve> curves_;
    ChartScale scale_;
    QString summary_;
    JobView job_;
};
