#pragma once
// The solver's worker threads, SolverPoolThreads() of them, shared by every search that spreads
// its attempts over the cores and by batches of solves (SolveMemo::SolveAll). Both run the work on
// the calling thread too and take it item by item from a shared counter, so a helper that never
// gets a thread costs nothing and a task that spreads in turn never waits for tasks queued behind
// it (SpreadGate). The program's other threads: docs/architecture.md, "Threads".

#include "model/CoreBudget.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Waits until `value` no longer holds `old`, as value.wait(old) does, but spins for a few tens of
// microseconds first: the waits within a shared loop mostly end that soon, and the standard wait
// yields to the kernel four times before it sleeps. On a virtual machine each of those system
// calls, and a sleep and its wake-up more so, cost more than the spin.
template <class Atomic, class T>
void AwaitChange(const Atomic& value, T old)
{
    constexpr std::chrono::microseconds kSpin(50);
    constexpr int kPausesPerLook = 64;  // the clock is read after so many
    const auto until = std::chrono::steady_clock::now() + kSpin;
    do {
        for (int i = 0; i < kPausesPerLook; ++i) {
            if (value.load(std::memory_order_acquire) != old)
                return;
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#elif defined(__aarch64__)
            asm volatile("yield");
#endif
        }
    } while (std::chrono::steady_clock::now() < until);
    value.wait(old, std::memory_order_acquire);
}

// The door helpers of one spread piece of work pass: once the work's own thread has closed it,
// a helper that had no thread until then does nothing, and the closing thread waits only for the
// helpers inside. So no thread ever waits for a task still queued behind it.
class SpreadGate {
public:
    bool Enter();
    // Enter once `wait` has passed; false when the gate closed before.
    bool EnterAfter(std::chrono::nanoseconds wait);
    void Leave();
    void CloseAndWait();

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool closed_ = false;
    std::size_t active_ = 0;
};

// The threads of a spread search that have no attempt to run now (they wait on its budget, or every
// attempt has started): they take pieces of the loops its running attempts share, so that an
// attempt's loop ends sooner on idle cores. A shared loop yields the same whichever threads work
// its pieces, and a hand lends itself only while its own thread would otherwise sleep.
class SpareHands {
public:
    // Runs `own` on the calling thread and `help` on the hands that come by before it ends; returns
    // once every thread that took part has left. `help` must take its items from a counter the
    // threads share, and `own` too, so that the calling thread alone finishes them when no hand
    // comes. At most `wanted` of the hands waiting are woken for it.
    void Share(const std::function<void()>& help, const std::function<void()>& own, std::size_t wanted);
    // Whether a hand waits now: only then is a loop worth sharing.
    bool AnyWaiting() const { return Waiting() > 0; }
    // How many hands wait now.
    std::int32_t Waiting() const { return std::max(waiting_.load(std::memory_order_relaxed), 0); }

    // Works on a shared loop until it has no items left, or else waits until a loop is shared,
    // Wake is called after Epoch() gave `epoch`, or `wait` passes.
    void LendOrWait(std::uint64_t epoch, std::chrono::nanoseconds wait);
    std::uint64_t Epoch();
    void Wake();

private:
    struct Loop {
        const std::function<void()>* work = nullptr;
        SpreadGate gate;
        std::atomic<bool> exhausted{false};  // a thread has run out of its items
    };

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::shared_ptr<Loop>> loops_;
    std::uint64_t epoch_ = 0;
    std::atomic<std::int32_t> waiting_{0};
};

// How often a spare hand has joined a shared loop in this process (for tests: whether the loops of
// a search were shared at all).
std::int64_t SpareHandsLent();

// The spare hands of the spread search whose attempt runs on this thread (null: none).
SpareHands* CurrentSpareHands();

class SpareHandsScope {
public:
    explicit SpareHandsScope(SpareHands* hands);
    ~SpareHandsScope();
    SpareHandsScope(const SpareHandsScope&) = delete;
    SpareHandsScope& operator=(const SpareHandsScope&) = delete;

private:
    SpareHands* previous_;
};

// Threads kept for the searches that spread their attempts, so that a spread search starts no
// thread of its own: starting one costs a few hundred microseconds on a busy machine. A thread is
// started when a task finds none idle, up to the pool's size: a run pays for the threads its work
// used, not for every core (on a virtual machine each thread the process holds makes its memory
// changes dearer).
class WorkerPool {
public:
    // At most SolverPoolThreads() threads.
    static WorkerPool& Shared();

    explicit WorkerPool(std::size_t threads);
    ~WorkerPool();  // finishes the tasks already running, drops the waiting ones
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Runs task on a pool thread once one is free; never waits. A task must not throw. Throws
    // std::system_error, the task not taken, when the pool has no thread and the machine gives none.
    void Post(std::function<void()> task);
    // How many threads the pool has started so far, and how many of them wait for a task now.
    std::size_t Started();
    std::size_t Idle();

    // Runs `work` on the calling thread and on up to `helpers` pool threads that come free before
    // it ends; returns once every thread that took part has left it. `work` must take its items
    // from a counter the threads share, so that the calling thread alone finishes them when no
    // pool thread comes: a pool task may call this too.
    void RunWithHelpers(std::size_t helpers, const std::function<void()>& work);

private:
    void Serve(const std::stop_token& stop);

    std::mutex mutex_;
    std::condition_variable_any ready_;
    std::deque<std::function<void()>> tasks_;
    std::vector<std::jthread> threads_;
    std::size_t most_ = 0;
    std::size_t idle_ = 0;  // threads waiting for a task
};
