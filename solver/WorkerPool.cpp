/*
 * Threads lend themselves to each other's work here at two levels, and a gate keeps borrowed
 * callables alive. WorkerPool queues tasks and starts threads on demand; RunWithHelpers posts
 * copies of one job and runs it on the caller too. SpareHands lets idle threads pick up loops that
 * running attempts publish through Share, taking them in LendOrWait. Both borrow the caller's
 * function by reference or pointer, so a helper must pass SpreadGate::Enter before touching it,
 * and the caller returns only after CloseAndWait has seen the last Leave.
 */
#include "solver/WorkerPool.h"

#include <algorithm>
#include <memory>
#include <system_error>
#include <vector>
#include <utility>

bool SpreadGate::Enter()
{
    const std::lock_guard lock(mutex_);
    // Tested and counted under one lock, so CloseAndWait cannot see zero active between the two.
    if (closed_)
        return false;
    ++active_;
    return true;
}

bool SpreadGate::EnterAfter(std::chrono::nanoseconds wait)
{
    std::unique_lock lock(mutex_);
    // Leave also signals changed_; the predicate makes such a wake-up go back to sleep for the
    // rest of the wait.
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
    // No thread can enter once closed_ is set, so active_ only falls from here.
    changed_.wait(lock, [this] { return active_ == 0; });
}

namespace {

thread_local SpareHands* t_spareHands = nullptr;
std::atomic<std::int64_t> g_spareHandsLent{0};

}  // namespace

void SpareHands::Share(const std::function<void()>& help, const std::function<void()>& own,
                       std::size_t wanted)
{
    auto loop = std::make_shared<Loop>();
    loop->work = &help;
    {
        const std::lock_guard lock(mutex_);
        loops_.push_back(loop);
    }
    // With 5 hands waiting and 2 wanted, two single notifications are sent; with 5 or more wanted,
    // one broadcast does.
    if (wanted >= static_cast<std::size_t>(Waiting())) {
        changed_.notify_all();
    } else {
        for (std::size_t i = 0; i < wanted; ++i)
            changed_.notify_one();
    }
    // Withdrawn also when `own` throws: no hand may still run `help` once the caller has gone on.
    const auto withdraw = [this, &loop] {
        {
            // Unlisted first so that no further hand finds the loop; one that already holds it is
            // refused by the gate or waited for.
            const std::lock_guard lock(mutex_);
            std::erase(loops_, loop);
        }
        loop->gate.CloseAndWait();
    };
    try {
        own();
    } catch (...) {
        withdraw();
        throw;
    }
    withdraw();
}

void SpareHands::LendOrWait(std::uint64_t epoch, std::chrono::nanoseconds wait)
{
    std::shared_ptr<Loop> loop;
    {
        std::unique_lock lock(mutex_);
        const auto open = [this]() -> std::shared_ptr<Loop> {
            for (const std::shared_ptr<Loop>& l : loops_)
                if (!l->exhausted.load(std::memory_order_relaxed))
                    return l;
            return nullptr;
        };
        waiting_.fetch_add(1, std::memory_order_relaxed);
        // The predicate runs before sleeping, so a loop already shared, or a Wake since the caller
        // read its epoch, is not missed.
        changed_.wait_for(lock, wait, [&] { return epoch_ != epoch || (loop = open()) != nullptr; });
        waiting_.fetch_sub(1, std::memory_order_relaxed);
    }
    if (!loop || !loop->gate.Enter())
        return;
    g_spareHandsLent.fetch_add(1, std::memory_order_relaxed);
    (*loop->work)();
    // Only a hint that stops open() from offering the loop again.
    loop->exhausted.store(true, std::memory_order_relaxed);
    loop->gate.Leave();
}

std::uint64_t SpareHands::Epoch()
{
    const std::lock_guard lock(mutex_);
    return epoch_;
}

void SpareHands::Wake()
{
    {
        const std::lock_guard lock(mutex_);
        ++epoch_;
    }
    changed_.notify_all();
}

std::int64_t SpareHandsLent()
{
    return g_spareHandsLent.load(std::memory_order_relaxed);
}

SpareHands* CurrentSpareHands()
{
    return t_spareHands;
}

SpareHandsScope::SpareHandsScope(SpareHands* hands) : previous_(t_spareHands)
{
    t_spareHands = hands;
}

SpareHandsScope::~SpareHandsScope()
{
    t_spareHands = previous_;
}

WorkerPool& WorkerPool::Shared()
{
    static WorkerPool pool(SolverPoolThreads());
    return pool;
}

WorkerPool::WorkerPool(std::size_t threads) : most_(threads)
{
    threads_.reserve(threads);
}

WorkerPool::~WorkerPool()
{
    // Every thread is told to stop before the first join, so they wind down together.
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
        // idle_ still counts a notified thread that has not woken. With one idle thread and two
        // queued tasks, 2 > 1 starts another.
        if (tasks_.size() > idle_ && threads_.size() < most_) {
            try {
                threads_.emplace_back([this](const std::stop_token& stop) { Serve(stop); });
            } catch (const std::system_error&) {
                if (threads_.empty()) {  // nobody would ever take it
                    tasks_.pop_back();
                    throw;
                }
            }
        }
    }
    ready_.notify_one();
}

std::size_t WorkerPool::Started()
{
    const std::lock_guard lock(mutex_);
    return threads_.size();
}

std::size_t WorkerPool::Idle()
{
    const std::lock_guard lock(mutex_);
    return idle_;
}

void WorkerPool::RunWithHelpers(std::size_t helpers, const std::function<void()>& work)
{
    const auto gate = std::make_shared<SpreadGate>();
    // Closed also when `work` throws: no helper may still run it once the caller has gone on.
    const std::unique_ptr<SpreadGate, void (*)(SpreadGate*)> closing(
        gate.get(), [](SpreadGate* g) { g->CloseAndWait(); });
    // The gate is captured by value and the work by reference: a task that runs late finds its own
    // gate closed and leaves the dangling reference alone.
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
            ++idle_;
            ready_.wait(lock, stop, [this] { return !tasks_.empty(); });
            --idle_;
            // Stop wins over queued tasks, which are dropped.
            if (stop.stop_requested())
                return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
    }
}
