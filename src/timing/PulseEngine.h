// The pulse engine: the loop on a thread of its own at real-time priority,
// started at Start and joined at Stop, reporting through a queue that the
// window (or the headless runner) drains without ever blocking it.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "os/EventSignal.h"
#include "timing/EngineEvent.h"
#include "timing/EngineOptions.h"
#include "timing/EngineServices.h"
#include "timing/EventQueue.h"

namespace ostrel::timing {

class PulseLoop;

class PulseEngine {
public:
    // Enough for minutes of events with nobody draining.
    static constexpr std::size_t kQueueCapacity = 1024;

    explicit PulseEngine(timing::EngineServices services);
    ~PulseEngine();  // stops the thread
    PulseEngine(const PulseEngine&) = delete;
    PulseEngine& operator=(const PulseEngine&) = delete;

    // Starts the thread. `port` is open with DTR asserted, or INVALID_HANDLE_VALUE;
    // the engine owns it until stop() and reopens `portName` when it is lost.
    void start(const EngineOptions& options, os::PortHandle port, const std::string& portName);

    // Ends the thread, whatever it was doing, and joins it within a few
    // milliseconds. @return the port now open, which differs from the one given
    // after a loss and return, or INVALID_HANDLE_VALUE; the caller closes it.
    os::PortHandle stop();

    bool running() const { return thread_.joinable(); }

    // Raises `signal` (or nothing, when null) after each event is queued and once
    // the priority is known, so that the consumer can sleep until then. Only
    // while not running.
    void wakeOnEvents(os::EventSignal* signal);
    // Tells `follower` (or nobody, when null) of each edge sent and of a port
    // lost, on the pulse thread. Only while not running.
    void followEdges(EdgeFollower* follower);

    // Takes effect from the next target on.
    void setOptions(const EngineOptions& options);

    // Consumer side: the next event, or false when there is none yet.
    bool nextEvent(EngineEvent& event) { return events_.pop(event); }
    std::uint64_t droppedEvents() const { return events_.dropped(); }

    // What the engine thread obtained when it raised its priority; nothing
    // until the thread has started.
    std::optional<os::PriorityGrant> priorityGrant() const;

    // How the tick and the beep are played, from the sound's own thread; any time.
    os::SoundReport soundReport() const { return services_.sound.report(); }

private:
    void threadMain();
    // Hands the sound its choice and its places on the schedule's grid, from the caller's thread.
    void chooseSounds(const EngineOptions& options);

    timing::EngineServices services_;
    EventQueue<EngineEvent, kQueueCapacity> events_;
    std::unique_ptr<PulseLoop> loop_;
    std::jthread thread_;
    std::atomic<bool> threadDone_{false};
    os::PortHandle finalPort_ = os::INVALID_HANDLE_VALUE;
    mutable std::mutex grantMutex_;
    std::optional<os::PriorityGrant> grant_;
    os::EventSignal* eventSignal_ = nullptr;
    EdgeFollower* follower_ = nullptr;
    std::optional<os::UtcSample> startAt_;  // the run's armed start, for the sounds' places
};

}  // namespace ostrel::timing
