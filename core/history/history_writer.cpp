/*
 * Runs the history writer's queue. enqueue and flush work on the caller's thread under one mutex,
 * while writeQueued, on the writer's own thread, takes records oldest first and formats and
 * appends each with the lock let go. queued_ and done_ count every record queued and every one
 * written or dropped.
 */
#include "history_writer.h"

HistoryWriter::HistoryWriter(std::string path, FailureHandler onFirstFailure, std::string helperProgram)
    : path_(std::move(path)),
      onFirstFailure_(std::move(onFirstFailure)),
      helperProgram_(std::move(helperProgram)),
      thread_([this] { writeQueued(); })
{
}

HistoryWriter::~HistoryWriter()
{
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void HistoryWriter::enqueue(HistoryRecord record)
{
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(record));
        ++queued_;
    }
    wake_.notify_one();
}

void HistoryWriter::flush()
{
    std::unique_lock lock(mutex_);
    // Only records queued before this call are waited for; later ones may still be queued on
    // return.
    const std::uint64_t target = queued_;
    written_.wait(lock, [&] { return done_ >= target; });
}

std::optional<HistoryWriteError> HistoryWriter::failure() const
{
    std::lock_guard lock(mutex_);
    return failure_;
}

// Through the helper while it answers; when it cannot be started or has gone,
// the writer appends itself from then on.
std::optional<HistoryWriteError> HistoryWriter::append(const std::string& recordText)
{
    if (!helperProgram_.empty() && !helper_) {
        if (auto started = AppendHelper::start(helperProgram_, path_))
            helper_.emplace(std::move(*started));
        else
            helperProgram_.clear();
    }
    if (helper_) {
        if (auto answer = helper_->append(recordText))
            return *answer;
        // The helper did not answer: it is dropped and never restarted, and this same record goes
        // to the direct append below.
        helper_.reset();
        helperProgram_.clear();
    }
    return appendHistoryRecord(path_, recordText);
}

void HistoryWriter::writeQueued()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return ending_ || !queue_.empty(); });
        if (queue_.empty()) {
            // The queue is empty here only once ending_ is set, so every queued record is handled
            // before the thread ends.
            lock.unlock();
            helper_.reset();
            return;
        }
        HistoryRecord record = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        const auto error = append(recordText(record));
        lock.lock();
        ++done_;
        if (error && !failure_) {
            failure_ = error;
            // The handler runs without the lock, so it may call failure or enqueue without a
            // deadlock.
            lock.unlock();
            if (onFirstFailure_)
                onFirstFailure_(*error);
            lock.lock();
        }
        written_.notify_all();
    }
}
