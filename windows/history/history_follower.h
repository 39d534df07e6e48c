#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "history_reader.h"

// Reads the run history and follows it while other programs append to it:
// the file system tells when it changed (no polling), and only the bytes it
// gained are read. The folder is watched too, for a history not written yet.
// All reading and parsing happens on a thread of its own; the window's
// thread only takes in copies of the jobs that changed, and never waits for
// that thread (closing the window leaves it to end by itself).
class HistoryFollower : public QObject {
    Q_OBJECT
public:
    explicit HistoryFollower(QString path, QObject* parent = nullptr);
    ~HistoryFollower() override;

    // Starts reading the file as it stands, and watching it.
    void start();
    // Whether the history as it stood at the start is still being read.
    bool loading() const { return !loaded_; }
    // The jobs read so far, in the order of their first line.
    const std::deque<JobSummary>& jobs() const { return jobs_; }
    std::optional<std::size_t> jobIndex(const std::string& id) const;
    const QString& path() const { return path_; }
    // The first damaged line, or why the file could not be read, in words;
    // empty for a sound history.
    QString problem() const { return problem_; }

    // What one read on the reading thread found.
    struct Update {
        // The first read's: every job, and where each is by its id.
        std::deque<JobSummary> all;
        std::unordered_map<std::string, std::size_t> index;
        // A later read's: the jobs new or changed, by index.
        std::vector<std::pair<std::size_t, JobSummary>> jobs;
        std::optional<std::string> readError;
        std::optional<BadLine> firstDamage;
        std::size_t badLines = 0;
    };

signals:
    // The jobs from previousCount on are new; the jobs at `changed` (older
    // ones) gained lines.
    void grew(std::size_t previousCount, const std::vector<std::size_t>& changed);
    void problemChanged(const QString& problem);
    // The history as it stood at the start is read.
    void loaded();

private:
    struct Shared;

    void askToRead();
    void watch();
    void take(Update update);

    QString path_;
    std::shared_ptr<Shared> shared_;
    QFileSystemWatcher watcher_;
    std::deque<JobSummary> jobs_;
    std::unordered_map<std::string, std::size_t> index_;
    QString problem_;
    bool loaded_ = false;
};
