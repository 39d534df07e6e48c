#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "history_reader.h"

// Reads the run history and follows it while other programs append to it:
// the file system tells when it changed (no polling), and only the bytes it
// gained are read. The folder is watched too, for a history not written yet.
// The history as it stands at the start is read on a thread of its own, so
// the window answers meanwhile.
class HistoryFollower : public QObject {
    Q_OBJECT
public:
    explicit HistoryFollower(QString path, QObject* parent = nullptr);
    ~HistoryFollower() override;

    // Reads the file as it stands, on a thread of its own, and starts
    // watching it.
    void start();
    // Whether the history as it stood at the start is still being read.
    bool loading() const { return loader_.joinable(); }
    // Waits until the whole history is read.
    void finishLoading();
    // The jobs to show: none while the history is being read.
    const std::deque<JobSummary>& jobs();
    HistoryReader& reader() { return reader_; }
    const QString& path() const { return path_; }
    // The first damaged line, or why the file could not be read, in words;
    // empty for a sound history.
    QString problem() const;

signals:
    // The reader's jobs from previousCount on are new; the jobs at `changed`
    // (older ones) gained lines.
    void grew(std::size_t previousCount, const std::vector<std::size_t>& changed);
    void problemChanged(const QString& problem);
    // The jobs are now the whole history's (there were none while it was read).
    void replaced();

private:
    void readMore();
    void watch();
    void takeLoaded();

    QString path_;
    HistoryReader reader_;
    QFileSystemWatcher watcher_;
    QString readError_;
    QString problem_;
    std::vector<std::uint64_t> marks_;  // per job: how many of its lines were seen
    std::deque<JobSummary> none_;  // while loading
    // The loader thread's until it is joined.
    std::thread loader_;
    std::unique_ptr<HistoryReader> loaded_;
    std::optional<std::string> loadError_;
};
