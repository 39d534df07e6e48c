#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "append_helper.h"
#include "history_file.h"
#include "history_record.h"

// Writes history records on a thread of its own, in the order they are queued,
// so that neither a job's thread nor the console's input ever waits on the disk.
// The lines go through the append helper (pump-history beside the program)
// where it can be started, so that a program killed mid-write cuts no line;
// else the writer appends them itself. A record that cannot be written is
// dropped and the writer goes on with the next; the first failure is handed to the failure handler, once, on the
// writer's thread (the console posts it to its own thread for the message box).
class HistoryWriter {
public:
    using FailureHandler = std::function<void(const HistoryWriteError&)>;

    // helperProgram: the append helper; empty: none, the writer appends itself.
    explicit HistoryWriter(std::string path = defaultHistoryPath(), FailureHandler onFirstFailure = {},
                           std::string helperProgram = helperBesideThisProgram());
    // Writes what is queued, then ends the thread.
    ~HistoryWriter();
    HistoryWriter(const HistoryWriter&) = delete;
    HistoryWriter& operator=(const HistoryWriter&) = delete;

    // Queues the record and returns at once: a lock, a move and a wake-up.
    void enqueue(HistoryRecord record);
    // Waits until every record queued so far has been written or dropped.
    void flush();
    // The first failure, if any.
    std::optional<HistoryWriteError> failure() const;
    const std::string& path() const { return path_; }

private:
    void writeQueued();
    std::optional<HistoryWriteError> append(const std::string& recordText);

    const std::string path_;
    FailureHandler onFirstFailure_;
    std::string helperProgram_;
    std::optional<AppendHelper> helper_;  // started with the first record, on the writer's thread
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable written_;
    std::deque<HistoryRecord> queue_;
    std::uint64_t queued_ = 0;
    std::uint64_t done_ = 0;
    bool ending_ = false;
    std::optional<HistoryWriteError> failure_;
    std::thread thread_;
};
