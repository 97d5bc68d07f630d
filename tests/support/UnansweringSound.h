// A sound device that never answers a thread other than the one that made it.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "os/SoundOutput.h"

namespace ostrel::test {

// A sound device that never answers the pulse thread: any call from another
// thread than the test's waits until the test ends.
class UnansweringSound : public os::SoundOutput {
public:
    ~UnansweringSound() override { release(); }
    void release() {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        releasedChanged_.notify_all();
    }
    void playTick() override { holdOtherThreads(); }
    void beep(unsigned, std::chrono::milliseconds) override { holdOtherThreads(); }
    void playAt(bool, bool, std::shared_ptr<const os::SoundSchedule>) override { holdOtherThreads(); }
    os::SoundReport report() const override { return {}; }
    std::atomic<int> heldCalls{0};

private:
    void holdOtherThreads() {
        if (std::this_thread::get_id() == owner_)
            return;
        heldCalls.fetch_add(1);
        std::unique_lock lock(mutex_);
        releasedChanged_.wait(lock, [this] { return released_; });
    }
    const std::thread::id owner_ = std::this_thread::get_id();
    std::mutex mutex_;
    std::condition_variable releasedChanged_;
    bool released_ = false;
};

}  // namespace ostrel::test
