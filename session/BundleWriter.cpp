#include "session/BundleWriter.h"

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

BundleWriter::BundleWriter(BundleWriting writing, std::function<bool()> signalled)
    : writing_(writing), signalled_(std::move(signalled))
{
    if (writing_ == BundleWriting::Worker)
        thread_ = std::thread([this] {
            platform::NameThisThread("hv-bundle");
            {
                std::lock_guard lock(mutex_);
                lowered_ = platform::LowerThisThreadPriority();
                if (stopping_ || endedBySignal_)  // the end already waits for this thread
                    platform::SetLoweredThreadPriority(lowered_, false);
            }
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
        platform::SetLoweredThreadPriority(lowered_, false);
    }
    changed_.notify_all();
    thread_.join();
}

void BundleWriter::CheckSignal()
{
    if (endedBySignal_ || !signalled_ || !signalled_())
        return;
    endedBySignal_ = true;
    // What is left is written at once: the end of the run waits for it.
    platform::SetLoweredThreadPriority(lowered_, false);
    for (auto it = queue_.begin(); it != queue_.end();) {
        if (it->pictureName.empty()) {
            ++it;
            continue;
        }
        leftOut_.push_back(std::move(it->pictureName));
        it = queue_.erase(it);
    }
    changed_.notify_all();  // room in the queue
}

void BundleWriter::Enqueue(Write write)
{
    if (writing_ == BundleWriting::Inline) {
        {
            std::lock_guard lock(mutex_);
            CheckSignal();
            if (endedBySignal_ && !write.pictureName.empty()) {
                leftOut_.push_back(std::move(write.pictureName));
                return;
            }
        }
        RunGuarded(write.run);
        return;
    }
    {
        std::unique_lock lock(mutex_);
        CheckSignal();
        changed_.wait(lock, [this] { return queue_.size() < kMaxQueued; });
        CheckSignal();  // the signal may have come while this waited for room
        if (endedBySignal_ && !write.pictureName.empty()) {
            leftOut_.push_back(std::move(write.pictureName));
            return;
        }
        queue_.push_back(std::move(write));
    }
    changed_.notify_all();
}

void BundleWriter::Post(std::function<void()> write)
{
    Enqueue(Write{std::move(write), std::string()});
}

void BundleWriter::PostPicture(std::string name, std::function<void()> write)
{
    Enqueue(Write{std::move(write), std::move(name)});
}

void BundleWriter::Flush()
{
    if (writing_ == BundleWriting::Inline)
        return;
    std::unique_lock lock(mutex_);
    CheckSignal();
    changed_.wait(lock, [this] { return queue_.empty() && !running_; });
}

void BundleWriter::FlushAtNormalPriority()
{
    if (writing_ == BundleWriting::Inline)
        return;
    std::unique_lock lock(mutex_);
    CheckSignal();
    platform::SetLoweredThreadPriority(lowered_, false);
    changed_.wait(lock, [this] { return queue_.empty() && !running_; });
    if (!endedBySignal_)
        platform::SetLoweredThreadPriority(lowered_, true);  // later steps give way again
}

bool BundleWriter::EndedBySignal()
{
    std::lock_guard lock(mutex_);
    CheckSignal();
    return endedBySignal_;
}

std::vector<std::string> BundleWriter::LeftOutPictures()
{
    std::lock_guard lock(mutex_);
    return leftOut_;
}

void BundleWriter::Run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return !queue_.empty() || stopping_; });
        CheckSignal();
        if (queue_.empty()) {
            if (stopping_)
                return;  // nothing left to write
            continue;  // only pictures were queued, and the signal left them out
        }
        Write write = std::move(queue_.front());
        queue_.pop_front();
        running_ = true;
        lock.unlock();
        changed_.notify_all();  // room in the queue
        RunGuarded(write.run);
        write.run = nullptr;  // a picture it held goes now, not at the next wait
        lock.lock();
        running_ = false;
        changed_.notify_all();  // a flush may be waiting for this write
    }
}
