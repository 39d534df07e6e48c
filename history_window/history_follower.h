#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>

#include <cstdint>
#include <vector>

#include "history_reader.h"

// Reads the run history and follows it while other programs append to it:
// the file system tells when it changed (no polling), and only the bytes it
// gained are read. The folder is watched too, for a history not written yet.
class HistoryFollower : public QObject {
    Q_OBJECT
public:
    explicit HistoryFollower(QString path, QObject* parent = nullptr);

    // Reads the file as it stands and starts watching it.
    void start();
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

private:
    void readMore();
    void watch();

    QString path_;
    HistoryReader reader_;
    QFileSystemWatcher watcher_;
    QString readError_;
    QString problem_;
    std::vector<std::uint64_t> marks_;  // per job: how many of its lines were seen
};
