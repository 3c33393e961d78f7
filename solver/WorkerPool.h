#pragma once
// The solver's worker threads, shared by every search that spreads its attempts over the cores.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// The machine's hardware threads, at least 1. Asked of the system once: each ask reads a file
// under /sys, which every solve would otherwise pay for.
unsigned HardwareThreads();

// Threads kept for the searches that spread their attempts, so that a spread search starts no
// thread of its own: starting one costs a few hundred microseconds on a busy machine.
class WorkerPool {
public:
    // One thread per core but one, started on first use; throws std::system_error when the
    // machine gives no thread.
    static WorkerPool& Shared();

    explicit WorkerPool(std::size_t threads);
    ~WorkerPool();  // finishes the tasks already running, drops the waiting ones
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Runs task on a pool thread once one is free; never waits. A task must not throw.
    void Post(std::function<void()> task);

private:
    void Serve(const std::stop_token& stop);

    std::mutex mutex_;
    std::condition_variable_any ready_;
    std::deque<std::function<void()>> tasks_;
    std::vector<std::jthread> threads_;
};
