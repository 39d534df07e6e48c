#include "history_table_model.h"

#include <QFileInfo>

#include "volume_text.h"

QString channelVolumeText(const JobView& job, int channel)
{
    const ChannelView& dose = job.channels[static_cast<std::size_t>(channel)];
    if (!dose.used)
        return {};
    if (!dose.microlitres)
        return QStringLiteral("running");
    return volumeText(*dose.microlitres, dose.millilitres, dose.lowerBound || job.state == JobState::Interrupted);
}

void HistoryTableModel::setJobs(std::vector<JobView> jobs)
{
    beginResetModel();
    jobs_ = std::move(jobs);
    indexOfId_.clear();
    indexOfId_.reserve(static_cast<qsizetype>(jobs_.size()));
    for (std::size_t i = 0; i < jobs_.size(); ++i)
        indexOfId_.insert(jobs_[i].id, i);
    endResetModel();
}

void HistoryTableModel::putJob(JobView job)
{
    const auto known = indexOfId_.constFind(job.id);
    if (known != indexOfId_.constEnd()) {
        jobs_[*known] = std::move(job);
        const int row = static_cast<int>(jobs_.size() - 1 - *known);
        emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
        return;
    }
    beginInsertRows({}, 0, 0);
    indexOfId_.insert(job.id, jobs_.size());
    jobs_.push_back(std::move(job));
    endInsertRows();
}

const JobView* HistoryTableModel::jobAt(int row) const
{
    if (row < 0 || row >= rowCount())
        return nullptr;
    return &jobs_[jobs_.size() - 1 - static_cast<std::size_t>(row)];
}

int HistoryTableModel::rowOf(const QString& jobId) const
{
    const auto known = indexOfId_.constFind(jobId);
    return known == indexOfId_.constEnd() ? -1 : static_cast<int>(jobs_.size() - 1 - *known);
}

int HistoryTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(jobs_.size());
}

int HistoryTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString HistoryTableModel::text(const JobView& job, int column) const
{
    switch (column) {
    case StartColumn:
        return job.start.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case SourceColumn:
        return job.source;
    case UserColumn:
        return job.user;
    case ProgramColumn:
        return job.program.isEmpty() ? QString() : QFileInfo(job.program).fileName();
    case OutcomeColumn:
        return job.outcome;
    case VolumeAColumn:
        return channelVolumeText(job, 0);
    case VolumeBColumn:
        return channelVolumeText(job, 1);
    }
    return {};
}

QVariant HistoryTableModel::data(const QModelIndex& index, int role) const
{
    const JobView* job = index.isValid() ? jobAt(index.row()) : nullptr;
    if (!job)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return text(*job, index.column());
    case Qt::ToolTipRole:
        return index.column() == ProgramColumn ? QVariant(job->program) : QVariant();
    case StartTimeRole:
        return job->start;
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
    static const char* const titles[ColumnCount] = {"Start", "Source", "User", "Program", "Outcome", "Volume A", "Volume B"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(titles[section]) : QVariant();
}
