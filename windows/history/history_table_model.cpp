/*
 * Shows the reader's jobs as rows without copying them. order_ lists job indices from the bottom
 * row up, and placeOf_ maps each job back to its place, so a job's row is order_.size() - 1 -
 * place. setJobs rebuilds both under a model reset; jobsGrew then inserts new jobs one row at a
 * time and redraws changed rows. running_ holds the jobs last seen running, so setNow rechecks
 * only those as time passes.
 */
#include "history_table_model.h"

#include <QDateTime>

#include <algorithm>
#include <unordered_map>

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
    orderAll();
    nowMs_ = nowMs;
    running_.clear();
    for (std::size_t i = 0; i < order_.size(); ++i)
        noteIfRunning(i);
    endResetModel();
}

// Each sequence's steps come before it from the bottom up, so that the newest
// step is right below it.
void HistoryTableModel::orderAll()
{
    const std::size_t count = jobs_ ? jobs_->size() : 0;
    std::unordered_map<std::size_t, std::vector<std::size_t>> steps;
    for (std::size_t i = 0; i < count; ++i)
        if (const auto& sequence = (*jobs_)[i].sequence)
            steps[*sequence].push_back(i);
    order_.clear();
    order_.reserve(count);
    // Example: job 1 a sequence with steps 2 and 3, jobs 0 and 4 plain, gives order_ [0, 2, 3, 1,
    // 4], shown top down as 4, 1, 3, 2, 0. Steps are skipped here and placed only by their
    // sequence.
    for (std::size_t i = 0; i < count; ++i) {
        if ((*jobs_)[i].sequence)
            continue;
        if (const auto found = steps.find(i); found != steps.end())
            order_.insert(order_.end(), found->second.begin(), found->second.end());
        order_.push_back(i);
    }
    placeOf_.assign(count, 0);
    for (std::size_t place = 0; place < order_.size(); ++place)
        placeOf_[order_[place]] = place;
}

// A new job goes on top; a sequence's new step right below its sequence.
void HistoryTableModel::show(std::size_t jobIndex)
{
    const auto& sequence = (*jobs_)[jobIndex].sequence;
    // A step goes at its sequence's place, pushing the sequence one up; any other job goes at the
    // end of order_, the top row. The row follows from the size before insertion: with order_ [0,
    // 2, 3, 1, 4], a new step 5 of job 1 takes place 3 and row 5 - 3 = 2, just below job 1 in row
    // 1.
    const std::size_t place = sequence && *sequence < placeOf_.size() ? placeOf_[*sequence] : order_.size();
    const int row = static_cast<int>(order_.size() - place);
    beginInsertRows({}, row, row);
    order_.insert(order_.begin() + static_cast<std::ptrdiff_t>(place), jobIndex);
    placeOf_.resize(std::max(placeOf_.size(), jobIndex + 1));
    // Only places from the insertion point on have shifted, so only those are rewritten.
    for (std::size_t p = place; p < order_.size(); ++p)
        placeOf_[order_[p]] = p;
    noteIfRunning(jobIndex);
    endInsertRows();
}

std::vector<const JobSummary*> HistoryTableModel::stepsOf(std::size_t jobIndex) const
{
    std::vector<const JobSummary*> steps;
    if (jobIndex >= placeOf_.size())
        return steps;
    // Steps sit directly before their sequence in order_, so the walk goes down from its place
    // while each entry names it as its sequence: for job 1 above it collects 3 then 2, reversed to
    // 2, 3.
    for (std::size_t place = placeOf_[jobIndex]; place > 0 && (*jobs_)[order_[place - 1]].sequence == jobIndex; --place)
        steps.push_back(&(*jobs_)[order_[place - 1]]);
    std::reverse(steps.begin(), steps.end());
    return steps;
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
        // Only indices below the shown count are updated here; later ones are shown as new by the
        // loop below.
        if (jobIndex >= order_.size())
            continue;
        noteIfRunning(jobIndex);
        rowChanged(jobIndex);
    }
    const std::size_t total = jobs_ ? jobs_->size() : 0;
    // Starting at the larger of the two counts keeps jobs that setJobs already placed from being
    // inserted twice.
    for (std::size_t i = std::max(previousCount, order_.size()); i < total; ++i)
        show(i);
}

void HistoryTableModel::setNow(std::int64_t nowMs)
{
    nowMs_ = nowMs;
    // A copy, since noteIfRunning erases from running_ while the loop walks it. Only rows that
    // stopped running are redrawn.
    const std::set<std::size_t> shownRunning = running_;
    for (std::size_t jobIndex : shownRunning) {
        noteIfRunning(jobIndex);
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
    // Row 0 is the last entry of order_, the newest top-level job.
    return order_[order_.size() - 1 - static_cast<std::size_t>(row)];
}

int HistoryTableModel::rowOfJob(std::size_t jobIndex) const
{
    // -1 for an index at or past the shown count.
    return jobIndex < order_.size() ? static_cast<int>(order_.size() - 1 - placeOf_[jobIndex]) : -1;
}

int HistoryTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(order_.size());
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
    case StepColumn:
        // A step shows its step text, a sequence its number of steps, and any other job nothing.
        if (job.start->inSequence)
            return fromUtf8(job.start->inSequence->step);
        return job.start->isSequence() ? QStringLiteral("%1 steps").arg(job.start->sequenceSteps) : QString();
    case OutcomeColumn:
        // Outcome and volumes depend on nowMs_, so a running job's text changes as setNow moves
        // the time.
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
    // Screen readers get the same text as the cell.
    case Qt::AccessibleTextRole:
        return text(jobIndexOf(index.row()), index.column());
    case Qt::ToolTipRole:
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
    static const char* const titles[ColumnCount] = {"Start", "Source", "User", "Program", "Step", "Outcome", "Volume A", "Volume B"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(titles[section]) : QVariant();
}
