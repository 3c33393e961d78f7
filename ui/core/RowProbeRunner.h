#pragma once
// The one-more probes of a page's request rows, run on worker threads so that the window shows the
// page's own layout without waiting for them. Their answer comes back to the window's thread
// through IWindowThreadDelivery. A page has at most one batch of probes: starting another drops
// the older one, whose answer is never delivered. The shown page's probes go first: another page's
// wait until every probe of the shown page is answered, and go on then or when shown again.
// The probes have a pool of their own (RowProbeThreads() threads named hv-probe, sized by
// PagePipeline::SetProbeWorkers) at a lowered priority: they run for as long as a page's probes
// take and must not hold the solver's pool that the window's own solve spreads over. The flags a
// probe wrote are published under the runner's mutex before its answer is delivered.

#include "ui/core/ClearanceSearch.h"
#include "ui/core/Seams.h"
#include "ui/core/SolveMemo.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class RowProbeRunner {
public:
    // One flag per probe, in the order given: the alternative its search shows places every copy.
    using Answer = std::function<void(const std::vector<char>& fits)>;
    // Makes probe k of a batch. It runs on the thread that solves the probe, so the window's thread
    // only counts the probes; it may read only what it holds itself.
    using MakeProbe = std::function<ClearanceSearch(std::size_t probe)>;

    RowProbeRunner(SolveMemo& memo, const IPageSolver& solver);
    ~RowProbeRunner();
    RowProbeRunner(const RowProbeRunner&) = delete;
    RowProbeRunner& operator=(const RowProbeRunner&) = delete;

    // Worker threads; 0 runs every probe on the window's thread when its page is settled.
    void SetWorkerCount(unsigned count);
    unsigned WorkerCount() const { return workerCount_; }
    // Null: every batch is settled as soon as it starts.
    void SetDelivery(IWindowThreadDelivery* delivery);

    // Starts the page's `count` probes, dropping its earlier ones; the workers take them once the
    // window has painted. `answer` runs on the window's thread once every probe is answered, unless
    // the batch was dropped or settled meanwhile.
    void Start(std::int32_t layoutId, std::size_t count, MakeProbe make, Answer answer);
    // Drops the page's probes: a probe solving now finishes, the others do not start.
    void Drop(std::int32_t layoutId);
    // The page the window shows (-1: none): the workers take its probes before any other page's.
    void SetForeground(std::int32_t layoutId);
    // Answers the page's probes now, helping the workers, and runs its answer (nothing when the
    // page has no probes running).
    void Settle(std::int32_t layoutId);
    void SettleAll();
    bool Running(std::int32_t layoutId) const { return running_.contains(layoutId); }

private:
    struct Batch {
        std::int32_t layoutId = 0;
        MakeProbe make;
        std::vector<char> fits;
        Answer answer;
        std::atomic<bool> dropped{false};
        bool queued = false;  // handed to the workers; window thread only
        std::size_t nextProbe = 0;  // the first probe no thread has taken; guarded by the mutex
        std::size_t unfinished = 0;  // guarded by the runner's mutex
    };
    // Window thread: the batch goes to the workers, unless it was dropped or settled meanwhile.
    void Queue(const std::shared_ptr<Batch>& batch);
    void WorkerLoop(std::stop_token stop);
    // Under the mutex: the batch whose next probe a worker takes now, or null.
    std::shared_ptr<Batch> NextBatch() const;
    // The batch's probes are all answered or dropped: it leaves the batches.
    void Retire(const std::shared_ptr<Batch>& batch);
    void RunProbe(Batch& batch, std::size_t probe);
    void FinishTask(const std::shared_ptr<Batch>& batch);
    // Window thread: the batch's answer, when it is still the page's batch.
    void Deliver(const std::shared_ptr<Batch>& batch);
    void StopWorkers();
    void StartWorkers();

    SolveMemo& memo_;
    const IPageSolver& solver_;
    IWindowThreadDelivery* delivery_ = nullptr;  // written under the mutex; workers read it there
    unsigned workerCount_;

    std::mutex mutex_;
    std::condition_variable_any workAvailable_;
    std::condition_variable taskFinished_;
    // Batches with probes not yet answered, oldest first (at most one per page).
    std::vector<std::shared_ptr<Batch>> batches_;
    std::int32_t foreground_ = -1;  // guarded by the mutex
    std::vector<std::jthread> workers_;

    std::map<std::int32_t, std::shared_ptr<Batch>> running_;  // window thread only
    // Deliveries still on their way check this, so none reaches a runner that is gone.
    std::shared_ptr<RowProbeRunner*> self_;
};
