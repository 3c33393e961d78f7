#include "session/BundleWriter.h"

#include "platform/ThreadPriority.h"

#include <utility>

namespace {

// Bundle writes report their own failures into debug.log; anything that still escapes must not
// end the writer, or every later step would wait for it forever.
void RunGuarded(const std::function<void()>& write)
{
    try {
        write();
    } catch (...) {}
}

}  // namespace

BundleWriter::BundleWriter(BundleWriting writing) : writing_(writing)
{
    if (writing_ == BundleWriting::Worker)
        thread_ = std::thread([this] {
            platform::LowerThisThreadPriority();
            platform::NameThisThread("hv-bundle");
            Run();
        });
}

BundleWriter::~BundleWriter()
{
    if (!thread_.joinable())
        return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void BundleWriter::Post(std::function<void()> write)
{
    if (writing_ == BundleWriting::Inline) {
        RunGuarded(write);
        return;
    }
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return queue_.size() < kMaxQueued; });
        queue_.push_back(std::move(write));
    }
    changed_.notify_all();
}

void BundleWriter::Flush()
{
    if (writing_ == BundleWriting::Inline)
        return;
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return queue_.empty() && !running_; });
}

void BundleWriter::Run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return !queue_.empty() || stopping_; });
        if (queue_.empty())
            return;  // stopping with nothing left to write
        std::function<void()> write = std::move(queue_.front());
        queue_.pop_front();
        running_ = true;
        lock.unlock();
        changed_.notify_all();  // room in the queue
        RunGuarded(write);
        write = nullptr;  // a picture it held goes now, not at the next wait
        lock.lock();
        running_ = false;
        changed_.notify_all();  // a flush may be waiting for this write
    }
}
