#pragma once
// A deadline for a section of a test that could hang: when the section has not finished in time,
// the test program ends with a message, so a regression fails the run instead of stalling CI.

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace hvtest {

class Watchdog {
public:
    explicit Watchdog(std::string what, std::chrono::milliseconds deadline = std::chrono::seconds(10))
        : what_(std::move(what)), watcher_([this, deadline] { Watch(deadline); })
    {}
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        finished_.notify_one();
        watcher_.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    void Watch(std::chrono::milliseconds deadline)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (finished_.wait_for(lock, deadline, [this] { return done_; }))
            return;
        std::fprintf(stderr, "watchdog: %s did not finish within %lld ms\n", what_.c_str(),
                     static_cast<long long>(deadline.count()));
        std::fflush(stderr);
        std::_Exit(EXIT_FAILURE);
    }

    std::string what_;
    std::mutex mutex_;
    std::condition_variable finished_;
    bool done_ = false;
    std::thread watcher_;  // last: it starts once the rest is ready
};

}  // namespace hvtest
