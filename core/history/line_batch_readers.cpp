/*
 * Runs the pool of batch-reading threads. queue appends a batch to an oldest-first list, and both
 * the serving threads and any waiting caller take batches from its front. isRead flips under the
 * mutex once a batch's read is done.
 */
#include "line_batch_readers.h"

#include <algorithm>

#include "line_batch.h"

namespace {

// Beyond a few threads, following the batches in order on one thread is what
// takes the time, and more batches in flight only take memory.
constexpr unsigned THREADS_AT_MOST = 7;

} // namespace

LineBatchReaders::LineBatchReaders()
{
    // e.g. 16 cores give 7 threads and 4 give 3; an unknown count (0) is taken as 2, giving 1.
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 2u, THREADS_AT_MOST + 1) - 1;
    for (unsigned i = 0; i < threads; ++i)
        threads_.emplace_back([this] { serve(); });
}

LineBatchReaders::~LineBatchReaders()
{
    {
        const std::lock_guard lock(mutex_);
        ending_ = true;
    }
    queued_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
}

void LineBatchReaders::queue(LineBatch& batch)
{
    {
        const std::lock_guard lock(mutex_);
        batch.isRead = false;
        waiting_.push_back(&batch);
    }
    queued_.notify_one();
}

void LineBatchReaders::waitFor(const LineBatch& batch)
{
    std::unique_lock lock(mutex_);
    // The batch may be queued or already taken by another thread; with nothing queued, only
    // waiting on read_ remains.
    while (!batch.isRead) {
        if (waiting_.empty())
            read_.wait(lock);
        else
            readOldest(lock);
    }
}

void LineBatchReaders::serve()
{
    std::unique_lock lock(mutex_);
    while (true) {
        queued_.wait(lock, [this] { return ending_ || !waiting_.empty(); });
        if (waiting_.empty())
            return;
        readOldest(lock);
    }
}

void LineBatchReaders::readOldest(std::unique_lock<std::mutex>& lock)
{
    LineBatch& batch = *waiting_.front();
    waiting_.pop_front();
    lock.unlock();
    batch.read();
    lock.lock();
    batch.isRead = true;
    // Every waiter is woken, since each may wait for a different batch.
    read_.notify_all();
}
