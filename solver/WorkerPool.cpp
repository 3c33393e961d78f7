#include "solver/WorkerPool.h"

#include <algorithm>
#include <utility>

unsigned HardwareThreads()
{
    static const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    return threads;
}

WorkerPool& WorkerPool::Shared()
{
    static WorkerPool pool(HardwareThreads() - 1);
    return pool;
}

WorkerPool::WorkerPool(std::size_t threads)
{
    threads_.reserve(threads);
    for (std::size_t t = 0; t < threads; ++t)
        threads_.emplace_back([this](const std::stop_token& stop) { Serve(stop); });
}

WorkerPool::~WorkerPool()
{
    for (std::jthread& thread : threads_)
        thread.request_stop();
    ready_.notify_all();
    threads_.clear();  // joins
}

void WorkerPool::Post(std::function<void()> task)
{
    {
        const std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    ready_.notify_one();
}

void WorkerPool::Serve(const std::stop_token& stop)
{
    while (true) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            ready_.wait(lock, stop, [this] { return !tasks_.empty(); });
            if (stop.stop_requested())
                return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
    }
}
