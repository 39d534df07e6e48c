#include "history_follower.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <tuple>

// What the window's thread and the reading thread share. The reading thread
// holds it as long as it runs, so it outlives the follower.
struct HistoryFollower::Shared {
    std::mutex mutex;
    std::condition_variable wake;
    bool readAsked = false;
    bool ending = false;
    bool followerGone = false;  // only touched on the window's thread
};

namespace {

// What tells that a job gained lines: a line of any kind moves its last moment
// or adds to its events, start or end; damage marks it.
using JobMark = std::tuple<std::size_t, bool, bool, bool, std::int64_t>;

JobMark markOf(const JobSummary& job)
{
    return {job.events.size(), job.outcome.has_value(), job.hasStart, job.damaged, job.latestLineMs};
}

QString problemText(const QString& path, const HistoryFollower::Update& update)
{
    if (update.readError)
        return QStringLiteral("Could not read the run history %1: %2").arg(path, QString::fromStdString(*update.readError));
    if (!update.firstDamage)
        return {};
    QString text = QStringLiteral("The run history is damaged: %1.").arg(QString::fromStdString(update.firstDamage->text()));
    if (update.badLines > 1)
        text += QStringLiteral(" %1 lines in all are skipped;").arg(update.badLines);
    return text + QStringLiteral(" The other lines are shown.");
}

} // namespace

HistoryFollower::HistoryFollower(QString path, QObject* parent)
    : QObject(parent), path_(std::move(path)), shared_(std::make_shared<Shared>())
{
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &HistoryFollower::askToRead);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &HistoryFollower::askToRead);
}

HistoryFollower::~HistoryFollower()
{
    shared_->followerGone = true;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->ending = true;
    }
    shared_->wake.notify_one();
}

void HistoryFollower::start()
{
    // The thread reads on from where it stopped each time it is asked, and
    // hands each change to the window's thread.
    std::thread([shared = shared_, path = path_.toStdString(), follower = this] {
        HistoryReader reader;
        std::vector<JobMark> marks;
        for (bool first = true;; first = false) {
            {
                std::unique_lock lock(shared->mutex);
                shared->wake.wait(lock, [&] { return shared->readAsked || shared->ending; });
                if (shared->ending)
                    return;
                shared->readAsked = false;
            }
            Update update;
            update.readError = reader.readFile(path);
            const std::deque<JobSummary>& jobs = reader.jobs();
            // The first read hands over a whole copy, made here.
            if (first) {
                update.all = jobs;
                update.index.reserve(jobs.size());
                marks.reserve(jobs.size());
                for (std::size_t i = 0; i < jobs.size(); ++i) {
                    update.index.emplace(jobs[i].job, i);
                    marks.push_back(markOf(jobs[i]));
                }
            }
            for (std::size_t i = update.all.size(); i < jobs.size(); ++i) {
                const JobMark mark = markOf(jobs[i]);
                if (i < marks.size() && marks[i] == mark)
                    continue;
                if (i < marks.size())
                    marks[i] = mark;
                else
                    marks.push_back(mark);
                update.jobs.emplace_back(i, jobs[i]);
            }
            update.firstDamage = reader.firstDamage();
            update.badLines = reader.badLines().size();
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [shared, follower, update = std::move(update)]() mutable {
                    if (!shared->followerGone)
                        follower->take(std::move(update));
                },
                Qt::QueuedConnection);
        }
    }).detach();
    askToRead();
}

void HistoryFollower::askToRead()
{
    watch();
    {
        std::lock_guard lock(shared_->mutex);
        shared_->readAsked = true;
    }
    shared_->wake.notify_one();
}

void HistoryFollower::take(Update update)
{
    if (!loaded_) {
        jobs_ = std::move(update.all);
        index_ = std::move(update.index);
    }
    const std::size_t previousCount = jobs_.size();
    std::vector<std::size_t> changed;
    for (auto& [index, job] : update.jobs) {
        if (index < previousCount) {
            jobs_[index] = std::move(job);
            changed.push_back(index);
        } else {
            index_.emplace(job.job, jobs_.size());
            jobs_.push_back(std::move(job));
        }
    }
    const QString problem = problemText(path_, update);
    if (problem != problem_) {
        problem_ = problem;
        emit problemChanged(problem_);
    }
    if (!loaded_) {
        loaded_ = true;
        emit loaded();
    } else if (jobs_.size() > previousCount || !changed.empty()) {
        emit grew(previousCount, changed);
    }
}

std::optional<std::size_t> HistoryFollower::jobIndex(const std::string& id) const
{
    const auto found = index_.find(id);
    return found == index_.end() ? std::nullopt : std::optional(found->second);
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
