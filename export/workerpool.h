#pragma once
// The threads of one batch run: started once, reused for every step and
// chunk, so that each keeps what Qt builds per thread (its font engines and
// glyph caches) and the chart's fonts for the whole run.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace exporting {

class WorkerPool {
public:
    /// Starts `threads` workers (at least one).
    explicit WorkerPool(int threads);
    /// Waits for the workers to end; no forEach may be running.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    int size() const { return static_cast<int>(threads_.size()); }

    /// Runs body(i) for every i in [0, count), each once, on the workers, and
    /// returns when all have returned. body must not throw. One call at a
    /// time per pool.
    void forEach(std::size_t count, const std::function<void(std::size_t)>& body);

private:
    void work();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    const std::function<void(std::size_t)>* body_ = nullptr;
    std::size_t count_ = 0;
    std::atomic<std::size_t> next_{0}; // taken without the lock: a preempted holder would stall every worker
    int running_ = 0; // workers inside the current forEach
    unsigned long generation_ = 0; // one per forEach, so a worker joins each once
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

} // namespace exporting
