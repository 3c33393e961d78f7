#include "solver/WorkerPool.h"

#include <memory>
#include <utility>

bool SpreadGate::Enter()
{
    const std::lock_guard lock(mutex_);
    if (closed_)
        return false;
    ++active_;
    return true;
}

bool SpreadGate::EnterAfter(std::chrono::nanoseconds wait)
{
    std::unique_lock lock(mutex_);
    if (changed_.wait_for(lock, wait, [this] { return closed_; }))
        return false;
    ++active_;
    return true;
}

void SpreadGate::Leave()
{
    {
        const std::lock_guard lock(mutex_);
        --active_;
    }
    changed_.notify_all();
}

void SpreadGate::CloseAndWait()
{
    std::unique_lock lock(mutex_);
    closed_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return active_ == 0; });
}

WorkerPool& WorkerPool::Shared()
{
    static WorkerPool pool(SolverPoolThreads());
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

void WorkerPool::RunWithHelpers(std::size_t helpers, const std::function<void()>& work)
{
    const auto gate = std::make_shared<SpreadGate>();
    // Closed also when `work` throws: no helper may still run it once the caller has gone on.
    const std::unique_ptr<SpreadGate, void (*)(SpreadGate*)> closing(
        gate.get(), [](SpreadGate* g) { g->CloseAndWait(); });
    const auto help = [gate, &work] {
        if (!gate->Enter())
            return;
        work();
        gate->Leave();
    };
    try {
        for (std::size_t t = 0; t < helpers; ++t)
            Post(help);
    } catch (...) {  // no more memory: the calling thread does the rest
    }
    work();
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
