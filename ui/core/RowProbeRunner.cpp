#include "ui/core/RowProbeRunner.h"

#include "platform/ThreadPriority.h"
#include "model/CoreBudget.h"
#include "model/SolverContext.h"
#include "solver/SearchMemo.h"

#include <algorithm>
#include <chrono>

RowProbeRunner::RowProbeRunner(SolveMemo& memo, const IPageSolver& solver)
    : memo_(memo),
      solver_(solver),
      workerCount_(RowProbeThreads()),
      self_(std::make_shared<RowProbeRunner*>(this))
{}

RowProbeRunner::~RowProbeRunner()
{
    for (const auto& [id, batch] : running_)
        batch->dropped = true;
    StopWorkers();
}

void RowProbeRunner::StopWorkers()
{
    for (std::jthread& worker : workers_)
        worker.request_stop();
    workAvailable_.notify_all();
    workers_.clear();  // joins; a probe solving now finishes first
}

void RowProbeRunner::SetWorkerCount(unsigned count)
{
    if (count == workerCount_)
        return;
    StopWorkers();
    workerCount_ = count;
    StartWorkers();
}

// Up to the count, and no more than there are probes not yet taken: a page of a few rows starts no
// threads that would only wait (on a virtual machine each thread the process holds makes its memory
// changes dearer).
void RowProbeRunner::StartWorkers()
{
    std::size_t untaken = 0;
    {
        std::lock_guard lock(mutex_);
        for (const std::shared_ptr<Batch>& batch : batches_)
            untaken += batch->fits.size() - std::min(batch->nextProbe, batch->fits.size());
    }
    const std::size_t wanted = std::min<std::size_t>(workerCount_, untaken);
    while (workers_.size() < wanted)
        workers_.emplace_back([this](std::stop_token stop) { WorkerLoop(stop); });
}

void RowProbeRunner::SetDelivery(IWindowThreadDelivery* delivery)
{
    const std::lock_guard lock(mutex_);  // a worker may be handing an answer over right now
    delivery_ = delivery;
}

void RowProbeRunner::Start(std::int32_t layoutId, std::size_t count, MakeProbe make, Answer answer)
{
    Drop(layoutId);
    auto batch = std::make_shared<Batch>();
    batch->layoutId = layoutId;
    batch->make = std::move(make);
    batch->fits.assign(count, 0);
    batch->answer = std::move(answer);
    batch->unfinished = count;
    running_[layoutId] = batch;
    if (count == 0) {
        Deliver(batch);
        return;
    }
    if (!delivery_) {
        Queue(batch);
        Settle(layoutId);
        return;
    }
    delivery_->AfterPaint([self = std::weak_ptr<RowProbeRunner*>(self_), batch] {
        if (const auto runner = self.lock())
            (*runner)->Queue(batch);
    });
}

void RowProbeRunner::Queue(const std::shared_ptr<Batch>& batch)
{
    const auto it = running_.find(batch->layoutId);
    if (it == running_.end() || it->second != batch || batch->queued)
        return;
    batch->queued = true;
    {
        std::lock_guard lock(mutex_);
        batches_.push_back(batch);
    }
    StartWorkers();
    workAvailable_.notify_all();
}

void RowProbeRunner::Drop(std::int32_t layoutId)
{
    const auto it = running_.find(layoutId);
    if (it == running_.end())
        return;
    it->second->dropped = true;
    const std::shared_ptr<Batch> batch = it->second;
    running_.erase(it);
    Retire(batch);
}

void RowProbeRunner::SetForeground(std::int32_t layoutId)
{
    {
        std::lock_guard lock(mutex_);
        foreground_ = layoutId;
    }
    workAvailable_.notify_all();
}

std::shared_ptr<RowProbeRunner::Batch> RowProbeRunner::NextBatch() const
{
    const auto startable = [](const std::shared_ptr<Batch>& batch) {
        return batch->nextProbe < batch->fits.size();
    };
    // While a probe of the shown page is still solving, no other page's starts: the shown page's
    // last probes keep the cores to themselves.
    const auto shown =
        std::find_if(batches_.begin(), batches_.end(),
                     [this](const std::shared_ptr<Batch>& batch) { return batch->layoutId == foreground_; });
    if (shown != batches_.end())
        return startable(*shown) ? *shown : nullptr;
    const auto oldest = std::find_if(batches_.begin(), batches_.end(), startable);
    return oldest != batches_.end() ? *oldest : nullptr;
}

void RowProbeRunner::Retire(const std::shared_ptr<Batch>& batch)
{
    {
        std::lock_guard lock(mutex_);
        std::erase(batches_, batch);
    }
    workAvailable_.notify_all();  // another page's probes may start now
}

void RowProbeRunner::WorkerLoop(std::stop_token stop)
{
    platform::LowerThisThreadPriority();
    platform::NameThisThread("hv-probe");
    while (true) {
        std::shared_ptr<Batch> batch;
        std::size_t probe = 0;
        {
            std::unique_lock lock(mutex_);
            if (!workAvailable_.wait(lock, stop, [&] { return (batch = NextBatch()) != nullptr; }))
                return;
            probe = batch->nextProbe++;
        }
        RunProbe(*batch, probe);
        FinishTask(batch);
    }
}

void RowProbeRunner::RunProbe(Batch& batch, std::size_t probe)
{
    if (batch.dropped)
        return;
    // On a worker or on a thread settling the marks, a probe runs beside the others.
    const MemoRoomSharedScope shared;
    ClearanceSearch search = batch.make(probe);
    while (!search.Done()) {
        // A stop request (the program is ending) leaves the mark unanswered.
        if (batch.dropped || SearchStopRequested())
            return;
        search.Answer(memo_.SolveAll(solver_, search.Pending(), ProbeRunMode::Sequential));
    }
    batch.fits[probe] = search.Shown().result.feasible ? 1 : 0;
}

void RowProbeRunner::FinishTask(const std::shared_ptr<Batch>& batch)
{
    bool last = false;
    MakeProbe made;
    IWindowThreadDelivery* delivery = nullptr;
    {
        std::lock_guard lock(mutex_);
        delivery = delivery_;
        last = --batch->unfinished == 0;
        // No probe of the batch runs any more: what they started from goes before the answer
        // is delivered, not when the last worker lets go of the batch.
        if (last)
            made.swap(batch->make);
    }
    made = nullptr;  // outside the lock, before the delivery
    taskFinished_.notify_all();
    if (!last)
        return;
    // The answer is on its way before another page's probes may start and answer first.
    if (!batch->dropped && delivery && !SearchStopRequested())
        delivery->Deliver([self = std::weak_ptr<RowProbeRunner*>(self_), batch] {
            if (const auto runner = self.lock())
                (*runner)->Deliver(batch);
        });
    Retire(batch);
}

void RowProbeRunner::Deliver(const std::shared_ptr<Batch>& batch)
{
    const auto it = running_.find(batch->layoutId);
    if (it == running_.end() || it->second != batch)
        return;  // dropped, or settled before this delivery arrived
    running_.erase(it);
    batch->answer(batch->fits);
}

void RowProbeRunner::Settle(std::int32_t layoutId)
{
    const auto it = running_.find(layoutId);
    if (it == running_.end())
        return;
    const std::shared_ptr<Batch> batch = it->second;
    Queue(batch);  // the workers help, also before the window has painted
    std::unique_lock lock(mutex_);
    while (batch->unfinished > 0) {
        if (SearchStopRequested()) {
            // The program is ending: the marks stay unanswered, and the probes still solving stop
            // at their next check without this thread waiting for them.
            lock.unlock();
            Drop(layoutId);
            return;
        }
        if (batch->nextProbe == batch->fits.size()) {
            // The rest are being solved by the workers; a stop request is seen within the wait.
            taskFinished_.wait_for(lock, std::chrono::milliseconds(50));
            continue;
        }
        const std::size_t probe = batch->nextProbe++;
        lock.unlock();
        RunProbe(*batch, probe);
        lock.lock();
        --batch->unfinished;
    }
    lock.unlock();
    if (SearchStopRequested()) {
        // Probes the stop cut short hold no answer: such marks are never delivered.
        Drop(layoutId);
        return;
    }
    lock.lock();
    MakeProbe made;
    made.swap(batch->make);
    lock.unlock();
    Retire(batch);
    Deliver(batch);
}

void RowProbeRunner::SettleAll()
{
    while (!running_.empty())
        Settle(running_.begin()->first);
}
