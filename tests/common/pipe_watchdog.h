// A watchdog for tests that hand a named pipe to code that must not wait
// on it. Should the code wait after all (an open waiting for a partner, a
// read for data), the test would hang; instead, once the time is up, the
// watchdog opens the pipe from the other side again and again (for reading
// and writing at once, so that an open waiting for either side returns and
// a read then sees the end) and fired() tells the test to fail.
// Header-only, for every test folder.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace lsxtest {

class PipeWatchdog {
public:
    explicit PipeWatchdog(std::string pipe,
                          std::chrono::milliseconds limit = std::chrono::seconds(5))
        : pipe_(std::move(pipe)), thread_([this, limit] { watch(limit); })
    {}
    ~PipeWatchdog()
    {
        {
            std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    PipeWatchdog(const PipeWatchdog&) = delete;
    PipeWatchdog& operator=(const PipeWatchdog&) = delete;

    // True when the code under test was still busy after the time limit.
    bool fired() const
    {
        std::lock_guard lock(mutex_);
        return fired_;
    }

private:
    void watch(std::chrono::milliseconds limit)
    {
        std::unique_lock lock(mutex_);
        if (changed_.wait_for(lock, limit, [this] { return stopped_; }))
            return;
        fired_ = true;
        while (!stopped_) {
            lock.unlock();
            const int fd = ::open(pipe_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            char drain[4096];
            while (fd >= 0 && ::read(fd, drain, sizeof drain) > 0) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (fd >= 0)
                ::close(fd);
            lock.lock();
            changed_.wait_for(lock, std::chrono::milliseconds(20), [this] { return stopped_; });
        }
    }

    const std::string pipe_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool stopped_ = false;
    bool fired_ = false;
    std::thread thread_;
};

} // namespace lsxtest
