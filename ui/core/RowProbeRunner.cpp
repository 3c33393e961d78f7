#include "ui/core/RowProbeRunner.h"

#include <algorithm>

RowProbeRunner::RowProbeRunner(SolveMemo& memo, const IPageSolver& solver)
    : memo_(memo),
      solver_(solver),
      workerCount_(std::max(2u, std::thread::hardware_concurrency()) - 1),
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
    if (!waiting_.empty())
        for (unsigned i = 0; i < workerCount_; ++i)
            workers_.emplace_back([this](std::stop_token stop) { WorkerLoop(stop); });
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
    {
        std::lock_guard lock(mutex_);
        waiting_.push_back(batch);
    }
    if (workers_.empty())
        for (unsigned i = 0; i < workerCount_; ++i)
            workers_.emplace_back([this](std::stop_token stop) { WorkerLoop(stop); });
    workAvailable_.notify_all();
    if (!delivery_)
        Settle(layoutId);
}

void RowProbeRunner::Drop(std::int32_t layoutId)
{
    const auto it = running_.find(layoutId);
    if (it == running_.end())
        return;
    it->second->dropped = true;
    running_.erase(it);
    std::lock_guard lock(mutex_);
    std::erase_if(waiting_, [](const std::shared_ptr<Batch>& batch) { return batch->dropped.load(); });
}

void RowProbeRunner::SetForeground(std::int32_t layoutId)
{
    std::lock_guard lock(mutex_);
    foreground_ = layoutId;
}

RowProbeRunner::Task RowProbeRunner::TakeFrom(std::deque<std::shared_ptr<Batch>>::iterator waiting)
{
    Task task{*waiting, (*waiting)->nextProbe++};
    if (task.batch->nextProbe == task.batch->fits.size())
        waiting_.erase(waiting);
    return task;
}

RowProbeRunner::Task RowProbeRunner::TakeTask()
{
    const auto shown =
        std::find_if(waiting_.begin(), waiting_.end(),
                     [this](const std::shared_ptr<Batch>& batch) { return batch->layoutId == foreground_; });
    return TakeFrom(shown != waiting_.end() ? shown : waiting_.begin());
}

void RowProbeRunner::WorkerLoop(std::stop_token stop)
{
    while (true) {
        Task task;
        {
            std::unique_lock lock(mutex_);
            if (!workAvailable_.wait(lock, stop, [this] { return !waiting_.empty(); }))
                return;
            task = TakeTask();
        }
        RunProbe(*task.batch, task.probe);
        FinishTask(task.batch);
    }
}

void RowProbeRunner::RunProbe(Batch& batch, std::size_t probe)
{
    if (batch.dropped)
        return;
    ClearanceSearch search = batch.make(probe);
    while (!search.Done()) {
        if (batch.dropped)
            return;
        search.Answer(memo_.SolveAll(solver_, search.Pending(), ProbeRunMode::Sequential));
    }
    batch.fits[probe] = search.Alternatives().front().result.feasible ? 1 : 0;
}

void RowProbeRunner::FinishTask(const std::shared_ptr<Batch>& batch)
{
    bool last = false;
    MakeProbe made;
    {
        std::lock_guard lock(mutex_);
        last = --batch->unfinished == 0;
        // No probe of the batch runs any more: what they started from goes before the answer
        // is delivered, not when the last worker lets go of the batch.
        if (last)
            made.swap(batch->make);
    }
    made = nullptr;  // outside the lock, before the delivery
    taskFinished_.notify_all();
    if (!last || batch->dropped || !delivery_)
        return;
    delivery_->Deliver([self = std::weak_ptr<RowProbeRunner*>(self_), batch] {
        if (const auto runner = self.lock())
            (*runner)->Deliver(batch);
    });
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
    std::unique_lock lock(mutex_);
    while (batch->unfinished > 0) {
        const auto mine = std::find(waiting_.begin(), waiting_.end(), batch);
        if (mine == waiting_.end()) {
            taskFinished_.wait(lock);  // the rest are being solved by the workers
            continue;
        }
        const Task task = TakeFrom(mine);
        lock.unlock();
        RunProbe(*batch, task.probe);
        lock.lock();
        --batch->unfinished;
    }
    MakeProbe made;
    made.swap(batch->make);
    lock.unlock();
    Deliver(batch);
}

void RowProbeRunner::SettleAll()
{
    while (!running_.empty())
        Settle(running_.begin()->first);
}
