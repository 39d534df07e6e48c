#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

struct LineBatch;

// A few threads that live as long as their reader and read its batches of
// lines, oldest first. The thread that waits for a batch reads batches
// itself meanwhile, so that no core idles while it waits and a thread is
// never started for a batch.
class LineBatchReaders {
public:
    // As many threads as the cores beside the waiting thread: at least one,
    // at most a few.
    LineBatchReaders();
    // Reads what is still queued, then ends the threads.
    ~LineBatchReaders();
    LineBatchReaders(const LineBatchReaders&) = delete;
    LineBatchReaders& operator=(const LineBatchReaders&) = delete;

    // How many batches read side by side keep every core busy.
    std::size_t batchesAtOnce() const { return threads_.size() + 2; }
    // Queues the batch, whose bytes are in place, to be read.
    void queue(LineBatch& batch);
    // Returns once the batch is read; reads the oldest queued batches until then.
    void waitFor(const LineBatch& batch);

private:
    void serve();
    // Reads the oldest queued batch with the lock let go meanwhile.
    void readOldest(std::unique_lock<std::mutex>& lock);

    std::mutex mutex_;
    std::condition_variable queued_;  // a batch was queued, or the threads are to end
    std::condition_variable read_;    // a batch was read
    std::deque<LineBatch*> waiting_;  // queued, not yet taken by a thread
    bool ending_ = false;
    std::vector<std::thread> threads_;
};
