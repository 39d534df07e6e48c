#pragma once

#include <QAbstractTableModel>
#include <QHash>

#include <vector>

#include "job_view.h"

// The jobs of the run history, newest first, one row each.
class HistoryTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { StartColumn, SourceColumn, UserColumn, ProgramColumn, OutcomeColumn, VolumeAColumn, VolumeBColumn, ColumnCount };
    // The job's start as a QDateTime, for the date range.
    static constexpr int StartTimeRole = Qt::UserRole;

    using QAbstractTableModel::QAbstractTableModel;

    // Jobs in the order the history holds them, oldest first.
    void setJobs(std::vector<JobView> jobs);
    // A job seen for the first time goes on top; a known one is updated in place.
    void putJob(JobView job);

    const JobView* jobAt(int row) const;
    int rowOf(const QString& jobId) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QString text(const JobView& job, int column) const;

    std::vector<JobView> jobs_;  // oldest first: a new job is appended, and shown as row 0
    QHash<QString, std::size_t> indexOfId_;
};

// What a table cell says of a channel: its volume with the unit, "at least"
// before a lower bound, "running" while the job runs, empty when unused.
QString channelVolumeText(const JobView& job, int channel);
