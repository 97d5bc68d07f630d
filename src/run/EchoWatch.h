// The loopback's reader on a thread of its own: each echo queued for the run's
// thread, which it wakes; nothing of it runs on the pulse's thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "os/EventSignal.h"
#include "os/LineEcho.h"
#include "timing/EventQueue.h"

namespace ostrel::run {

// One thing the reader's thread hands over.
struct EchoItem {
    os::LineEcho echo;
    int error = 0;  // not 0: the reader failed with this errno, and its thread has ended
};

class EchoWatch {
public:
    static constexpr std::size_t kQueueCapacity = 256;

    // Starts reading `reader`; `signal` (or nothing, when null) is raised after each item.
    EchoWatch(std::unique_ptr<os::EchoReader> reader, os::EventSignal* signal);
    // Ends the thread within the reader's wait (100 ms), then the reader.
    ~EchoWatch();
    EchoWatch(const EchoWatch&) = delete;
    EchoWatch& operator=(const EchoWatch&) = delete;

    // Ends the thread, keeping what it queued.
    void stop();
    const os::EchoReader& reader() const { return *reader_; }
    bool next(EchoItem& item) { return items_.pop(item); }
    std::uint64_t dropped() const { return items_.dropped(); }

private:
    void threadMain(const std::stop_token& stop);

    std::unique_ptr<os::EchoReader> reader_;
    os::EventSignal* signal_;
    timing::EventQueue<EchoItem, kQueueCapacity> items_;
    std::jthread thread_;
};

}  // namespace ostrel::run
