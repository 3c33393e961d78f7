#pragma once
// The session bundle's one writer thread: PNG encoding, file copies, digests and the manifest
// rewrite run there one after the other, in the order they were posted, so the window's thread
// only takes the picture of a step. Nothing posted is dropped: Flush waits for all of it, and
// the writer finishes its queue before it stops. The one exception is a run ended by a
// termination signal: step pictures not yet encoded are left out (their names are kept for
// debug.log), so the end does not wait for them; every other write still runs. The thread is
// named hv-bundle and runs a few priority steps below the window's.

#include "platform/ThreadPriority.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Where bundle writes run: on the writer thread, or at once on the caller's thread (the plain
// synchronous path, kept as the reference the tests and the bench compare with).
enum class BundleWriting : std::uint8_t { Worker, Inline };

class BundleWriter {
public:
    // At most this many writes wait at a time; a step's picture is a few MB, so a caller that
    // logs faster than the writer keeps up waits rather than piling pictures up in memory.
    static constexpr std::size_t kMaxQueued = 16;

    // signalled: true once a termination signal ends the run (read on any thread, so it must be
    // cheap and thread safe); empty for never.
    explicit BundleWriter(BundleWriting writing, std::function<bool()> signalled = {});
    // Runs every write still queued (at the thread's normal priority), then stops the thread.
    ~BundleWriter();

    BundleWriter(const BundleWriter&) = delete;
    BundleWriter& operator=(const BundleWriter&) = delete;

    // Queues one write (runs it at once when Inline). A write must not throw; one that does is
    // dropped and the writer goes on.
    void Post(std::function<void()> write);
    // Queues the encoding of a step's picture, saved as `name`; left out once the run ends by a signal.
    void PostPicture(std::string name, std::function<void()> write);
    // Returns once every write posted before the call has run (or, for a picture, was left out).
    void Flush();
    // Flush with the writer at its normal priority for the wait: the program's end waits for it.
    void FlushAtNormalPriority();

    // True once the signal was seen; from then on no picture is encoded.
    bool EndedBySignal();
    // The names of the pictures left out so far, in the order they were posted.
    std::vector<std::string> LeftOutPictures();

private:
    struct Write {
        std::function<void()> run;
        std::string pictureName;  // empty: not a picture
    };

    void Enqueue(Write write);
    // Under the lock: notices the signal, drops the queued pictures and raises the thread back.
    void CheckSignal();
    void Run();

    const BundleWriting writing_;
    const std::function<bool()> signalled_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Write> queue_;
    bool running_ = false;  // a write taken from the queue is still running
    bool stopping_ = false;
    bool endedBySignal_ = false;
    std::vector<std::string> leftOut_;
    platform::LoweredThread lowered_;  // the writer thread, once it has started
    std::thread thread_;
};
