#pragma once

#include <QAbstractTableModel>

#include <cstdint>
#include <deque>
#include <set>
#include <vector>

struct JobSummary;

// The jobs of the run history, newest first, one row each, read straight from
// the reader's summaries (no copy: a history of 100,000 jobs is shown at once).
class HistoryTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { StartColumn, SourceColumn, UserColumn, ProgramColumn, OutcomeColumn, VolumeAColumn, VolumeBColumn, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    // The reader's jobs, oldest first; they outlive the model.
    void setJobs(const std::deque<JobSummary>* jobs, std::int64_t nowMs);
    // The vector gained jobs from previousCount on (shown on top), and the
    // jobs at `changed` gained lines.
    void jobsGrew(std::size_t previousCount, const std::vector<std::size_t>& changed, std::int64_t nowMs);
    // Rows of jobs that were running are redrawn when they end or run out of time.
    void setNow(std::int64_t nowMs);

    const JobSummary* jobAt(int row) const;
    int rowOfJob(std::size_t jobIndex) const;
    std::size_t jobIndexOf(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QString text(std::size_t jobIndex, int column) const;
    void noteIfRunning(std::size_t jobIndex);
    void rowChanged(std::size_t jobIndex);

    const std::deque<JobSummary>* jobs_ = nullptr;
    std::size_t count_ = 0;  // the rows shown; the vector may already hold more
    std::int64_t nowMs_ = 0;
    std::set<std::size_t> running_;  // jobs shown as running
};
