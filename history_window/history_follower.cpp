/*
 * Loads the run history on a worker thread, then keeps reading what is appended whenever the file
 * system watcher reports a change to the file or, before the file exists, to its nearest existing
 * folder. start() hands a fresh reader to the thread; when the thread finishes, a queued call to
 * takeLoaded() on this object's thread swaps that reader in, records a mark per job, emits
 * replaced and reads on. Later reads compare each older job's mark to find jobs that gained lines
 * and emit grew; the problem text is emitted only when it changes.
 */
#include "history_follower.h"

#include <QDir>
#include <QFileInfo>

namespace {

std::uint64_t markOf(const JobSummary& job)
{
    // The mark changes whenever a job gains an event, its outcome or its start: a job with 3
    // events, an outcome and a start marks 3*4+2+1 = 15.
    return job.events.size() * 4 + (job.outcome ? 2 : 0) + (job.hasStart ? 1 : 0);
}

} // namespace

HistoryFollower::HistoryFollower(QString path, QObject* parent) : QObject(parent), path_(std::move(path))
{
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &HistoryFollower::readMore);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &HistoryFollower::readMore);
}

HistoryFollower::~HistoryFollower()
{
    // The loader thread uses this object's pointer, so it has to finish before the object is
    // destroyed.
    if (loader_.joinable())
        loader_.join();
}

// Nothing is read from the file while the loader reads it: once loaded, the
// history is read on from where the loader stopped.
void HistoryFollower::start()
{
    loaded_ = std::make_unique<HistoryReader>();
    loader_ = std::thread([this, path = path_.toStdString(), reader = loaded_.get()] {
        loadError_ = reader->readFile(path);
        QMetaObject::invokeMethod(this, &HistoryFollower::takeLoaded, Qt::QueuedConnection);
    });
    watch();
}

const std::deque<JobSummary>& HistoryFollower::jobs()
{
    return loading() ? none_ : reader_.jobs();
}

void HistoryFollower::finishLoading()
{
    takeLoaded();
}

void HistoryFollower::takeLoaded()
{
    // Returns at once if the load was already taken, so finishLoading() followed by the queued
    // call does the work only once.
    if (!loader_.joinable())
        return;
    loader_.join();
    reader_ = std::move(*loaded_);
    loaded_.reset();
    marks_.clear();
    for (const JobSummary& job : reader_.jobs())
        marks_.push_back(markOf(job));
    readError_ = loadError_ ? QString::fromStdString(*loadError_) : QString();
    emit replaced();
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
        // At a root folder absolutePath returns the same folder, and nothing is watched then.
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
    if (loading())
        return;
    const std::size_t previousCount = marks_.size();
    const std::int64_t previousLines = reader_.lineCount();
    const auto error = reader_.readFile(path_.toStdString());
    readError_ = error ? QString::fromStdString(*error) : QString();

    const QString problem = this->problem();
    if (problem != problem_) {
        problem_ = problem;
        emit problemChanged(problem_);
    }
    // Stops here when no line was added, so an unchanged file emits no grew.
    if (reader_.lineCount() == previousLines)
        return;
    const std::deque<JobSummary>& jobs = reader_.jobs();
    std::vector<std::size_t> changed;
    // Only jobs known before this read are compared; later ones are new and just get their marks.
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
