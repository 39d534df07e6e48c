/*
 * Table model that shows the reader's job deque directly, newest job in row 0, without copying it.
 * count_ tracks how many jobs are shown, so jobsGrew can insert the added ones at the top;
 * running_ holds the indices of jobs judged running at nowMs_, so setNow re-checks only those and
 * redraws rows whose state left running. Row and job index mirror each other around count_.
 */
#include "history_table_model.h"

#include <QDateTime>

#include "history_reader.h"
#include "job_words.h"
#include "job_summary_view.h"

namespace {

QString fromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

void HistoryTableModel::setJobs(const std::deque<JobSummary>* jobs, std::int64_t nowMs)
{
    beginResetModel();
    jobs_ = jobs;
    count_ = jobs ? jobs->size() : 0;
    nowMs_ = nowMs;
    // running_ is rebuilt from scratch because indices into an earlier deque mean nothing now.
    running_.clear();
    for (std::size_t i = 0; i < count_; ++i)
        noteIfRunning(i);
    endResetModel();
}

void HistoryTableModel::noteIfRunning(std::size_t jobIndex)
{
    const JobSummary& job = (*jobs_)[jobIndex];
    if (jobState(job, nowMs_) == JobState::Running)
        running_.insert(jobIndex);
    else
        running_.erase(jobIndex);
}

void HistoryTableModel::rowChanged(std::size_t jobIndex)
{
    const int row = rowOfJob(jobIndex);
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

void HistoryTableModel::jobsGrew(std::size_t previousCount, const std::vector<std::size_t>& changed, std::int64_t nowMs)
{
    nowMs_ = nowMs;
    for (std::size_t jobIndex : changed) {
        // An index past the shown rows has no row to redraw.
        if (jobIndex >= count_)
            continue;
        noteIfRunning(jobIndex);
        rowChanged(jobIndex);
    }
    const std::size_t total = jobs_ ? jobs_->size() : 0;
    // New jobs are the newest, so they go in as rows 0 onward: with 10 shown and 13 in the deque,
    // rows 0 to 2 are inserted and count_ becomes 13.
    if (total > previousCount && total > count_) {
        beginInsertRows({}, 0, static_cast<int>(total - count_) - 1);
        const std::size_t from = count_;
        count_ = total;
        for (std::size_t i = from; i < total; ++i)
            noteIfRunning(i);
        endInsertRows();
    }
}

void HistoryTableModel::setNow(std::int64_t nowMs)
{
    nowMs_ = nowMs;
    // Iterates over a copy because noteIfRunning erases from running_ during the loop.
    const std::set<std::size_t> shownRunning = running_;
    for (std::size_t jobIndex : shownRunning) {
        noteIfRunning(jobIndex);
        // Only rows that stopped running need redrawing; the others still show running.
        if (!running_.contains(jobIndex))
            rowChanged(jobIndex);
    }
}

const JobSummary* HistoryTableModel::jobAt(int row) const
{
    if (row < 0 || row >= rowCount())
        return nullptr;
    return &(*jobs_)[jobIndexOf(row)];
}

std::size_t HistoryTableModel::jobIndexOf(int row) const
{
    // Row 0 is the last job: with count_ 5, row 0 maps to job 4 and row 4 to job 0.
    return count_ - 1 - static_cast<std::size_t>(row);
}

int HistoryTableModel::rowOfJob(std::size_t jobIndex) const
{
    // Gives -1 for a job index not yet shown as a row.
    return jobIndex < count_ ? static_cast<int>(count_ - 1 - jobIndex) : -1;
}

int HistoryTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(count_);
}

int HistoryTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString HistoryTableModel::text(std::size_t jobIndex, int column) const
{
    const JobSummary& job = (*jobs_)[jobIndex];
    switch (column) {
    case StartColumn:
        return job.hasStart ? QDateTime::fromMSecsSinceEpoch(job.startMs).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QStringLiteral("unknown");
    case SourceColumn:
        return fromUtf8(job.start->source);
    case UserColumn:
        return fromUtf8(job.start->user);
    case ProgramColumn:
        return fromUtf8(programWords(job));
    case OutcomeColumn:
        return outcomeText(job, nowMs_);
    case VolumeAColumn:
        return channelVolumeText(job, Channel::A, nowMs_);
    case VolumeBColumn:
        return channelVolumeText(job, Channel::B, nowMs_);
    }
    return {};
}

QVariant HistoryTableModel::data(const QModelIndex& index, int role) const
{
    const JobSummary* job = index.isValid() ? jobAt(index.row()) : nullptr;
    if (!job)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        // Display and accessible text share the same cell text.
        return text(jobIndexOf(index.row()), index.column());
    case Qt::ToolTipRole:
        // The program column's tooltip gives the program's path when the start line has one.
        if (index.column() == ProgramColumn && job->start->programPath)
            return fromUtf8(*job->start->programPath);
        return {};
    case Qt::TextAlignmentRole:
        if (index.column() == VolumeAColumn || index.column() == VolumeBColumn)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    return {};
}

QVariant HistoryTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // Titles follow the order of the Column enum.
    static const char* const titles[ColumnCount] = {"Start", "Source", "User", "Program", "Outcome", "Volume A", "Volume B"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(titles[section]) : QVariant();
}
