#pragma once
// The session bundle's one writer thread: PNG encoding, file copies, digests and the manifest
// rewrite run there one after the other, in the order they were posted, so the window's thread
// only takes the picture of a step. Nothing posted is dropped: Flush waits for all of it, and
// the writer finishes its queue before it stops.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// Where bundle writes run: on the writer thread, or at once on the caller's thread (the plain
// synchronous path, kept as the reference the tests and the bench compare with).
enum class BundleWriting : std::uint8_t { Worker, Inline };

class BundleWriter {
public:
    // At most this many writes wait at a time; a step's picture is a few MB, so a caller that
    // logs faster than the writer keeps up waits rather than piling pictures up in memory.
    static constexpr std::size_t kMaxQueued = 16;

    explicit BundleWriter(BundleWriting writing);
    // Runs every write still queued, then stops the thread.
    ~BundleWriter();

    BundleWriter(const BundleWriter&) = delete;
    BundleWriter& operator=(const BundleWriter&) = delete;

    // Queues one write (runs it at once when Inline). A write must not throw; one that does is
    // dropped and the writer goes on.
    void Post(std::function<void()> write);
    // Returns once every write posted before the call has run.
    void Flush();

private:
    void Run();

    const BundleWriting writing_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> queue_;
    bool running_ = false;  // a write taken from the queue is still running
    bool stopping_ = false;
    std::thread thread_;
};
