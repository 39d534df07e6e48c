#include "history_follower.h"

#include <QDir>
#include <QFileInfo>

namespace {

std::uint64_t markOf(const JobSummary& job)
{
    return job.events.size() * 4 + (job.outcome ? 2 : 0) + (job.hasStart ? 1 : 0);
}

} // namespace

HistoryFollower::HistoryFollower(QString path, QObject* parent) : QObject(parent), path_(std::move(path))
{
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &HistoryFollower::readMore);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &HistoryFollower::readMore);
}

void HistoryFollower::start()
{
    watch();
    readMore();
}

void HistoryFollower::watch()
{
    if (QFileInfo::exists(path_)) {
        if (!watcher_.files().contains(path_))
            watcher_.addPath(path_);
        return;
    }
    // Until the history exists, its nearest existing folder tells when it comes.
    // (QDir::cdUp stops at a folder that does not exist, so the path is walked.)
    QString folder = QFileInfo(path_).absolutePath();
    while (!QFileInfo::exists(folder)) {
        const QString parent = QFileInfo(folder).absolutePath();
        if (parent == folder)
            return;
        folder = parent;
    }
    if (!watcher_.directories().contains(folder))
        watcher_.addPath(folder);
}

void HistoryFollower::readMore()
{
    watch();
    const std::size_t previousCount = marks_.size();
    const std::int64_t previousLines = reader_.lineCount();
    const auto error = reader_.readFile(path_.toStdString());
    readError_ = error ? QString::fromStdString(*error) : QString();

    const QString problem = this->problem();
    if (problem != problem_) {
        problem_ = problem;
        emit problemChanged(problem_);
    }
    if (reader_.lineCount() == previousLines)
        return;
    const std::deque<JobSummary>& jobs = reader_.jobs();
    std::vector<std::size_t> changed;
    for (std::size_t i = 0; i < previousCount; ++i) {
        const std::uint64_t mark = markOf(jobs[i]);
        if (mark != marks_[i]) {
            marks_[i] = mark;
            changed.push_back(i);
        }
    }
    for (std::size_t i = previousCount; i < jobs.size(); ++i)
        marks_.push_back(markOf(jobs[i]));
    emit grew(previousCount, changed);
}

QString HistoryFollower::problem() const
{
    if (!readError_.isEmpty())
        return QStringLiteral("Could not read the run history %1: %2").arg(path_, readError_);
    const auto damage = reader_.firstDamage();
    if (!damage)
        return {};
    const std::size_t bad = reader_.badLines().size();
    QString text = QStringLiteral("The run history is damaged: %1.").arg(QString::fromStdString(damage->text()));
    if (bad > 1)
        text += QStringLiteral(" %1 lines in all are skipped;").arg(bad);
    return text + QStringLiteral(" The other lines are shown.");
}
