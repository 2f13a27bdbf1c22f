/*
 * Hands a loop's indices to a fixed set of threads that sleep between loops. forEach posts the
 * loop under the mutex and wakes them; they draw indices from a shared counter until it runs out,
 * then forEach returns.
 */
#include "workerpool.h"

#include "chart/chartfonts.h"

#include <algorithm>

namespace exporting {

WorkerPool::WorkerPool(int threads)
{
    const int n = std::max(1, threads);
    threads_.reserve(static_cast<std::size_t>(n));
    for (int t = 0; t < n; ++t)
        threads_.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool()
{
    {
        // Without the lock, a worker that has tested its condition but not yet slept would miss
        // the wake-up.
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_)
        t.join();
}

void WorkerPool::forEach(std::size_t count, const std::function<void(std::size_t)>& body)
{
    if (count == 0)
        return;
    std::unique_lock lock(mutex_);
    body_ = &body;
    count_ = count;
    next_ = 0;
    ++generation_;
    wake_.notify_all();
    finished_.wait(lock, [&] { return next_ >= count_ && running_ == 0; });
    body_ = nullptr;
}

void WorkerPool::work()
{
    // Gone before the thread ends, while Qt's per-thread caches still exist.
    const chart::ChartFonts::ThreadScope keepFonts;
    unsigned long seen = 0;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || (generation_ != seen && next_ < count_); });
        if (stopping_)
            return;
        seen = generation_;
        // Counted before unlocking, so forEach cannot return while this worker may still use body.
        ++running_;
        const std::function<void(std::size_t)>& body = *body_;
        const std::size_t count = count_;
        lock.unlock();
        // Each worker overshoots once: 3 indices and 2 joined workers leave next_ at 5.
        for (std::size_t i; (i = next_.fetch_add(1)) < count;)
            body(i);
        lock.lock();
        if (--running_ == 0)
            finished_.notify_all();
    }
}

} // namespace exporting
