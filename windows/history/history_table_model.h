#pragma once

#include <QAbstractTableModel>

#include <cstdint>
#include <deque>
#include <set>
#include <vector>

struct JobSummary;

// The jobs of the run history, newest first, one row each, read straight from
// the reader's summaries (no copy: a history of 100,000 jobs is shown at once).
// A sequence's dose steps are right below it, newest first, with their step
// number in a column of their own.
class HistoryTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        StartColumn, SourceColumn, UserColumn, ProgramColumn, StepColumn, OutcomeColumn, VolumeAColumn, VolumeBColumn,
        ColumnCount
    };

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
    // A sequence's dose steps shown below it, oldest first.
    std::vector<const JobSummary*> stepsOf(std::size_t jobIndex) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QString text(std::size_t jobIndex, int column) const;
    void noteIfRunning(std::size_t jobIndex);
    void rowChanged(std::size_t jobIndex);
    void orderAll();
    void show(std::size_t jobIndex);

    const std::deque<JobSummary>* jobs_ = nullptr;
    // The jobs shown, from the bottom row up: the oldest first, each sequence
    // after its steps. The vector of jobs may already hold more.
    std::vector<std::size_t> order_;
    std::vector<std::size_t> placeOf_;  // a shown job's place in order_
    std::int64_t nowMs_ = 0;
    std::set<std::size_t> running_;  // jobs shown as running
};
