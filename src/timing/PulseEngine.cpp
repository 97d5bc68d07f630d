// Starts, feeds and stops the pulse loop's thread.
#include "timing/PulseEngine.h"

#include <cstring>

#include "timing/PulseLoop.h"
#include "timing/TickSound.h"

namespace ostrel::timing {
namespace {

constexpr std::chrono::microseconds kStopRetry{500};

// Touches the stack the loop will use, so that no page fault waits in the hot path.
[[gnu::noinline]] void prefaultStack() {
    constexpr std::size_t kStackBytes = 64 * 1024;
    volatile char stack[kStackBytes];
    std::memset(const_cast<char*>(stack), 0, kStackBytes);
}

}  // namespace

PulseEngine::PulseEngine(timing::EngineServices services) : services_(services) {}

PulseEngine::~PulseEngine() {
    const os::PortHandle port = stop();
    if (port != os::INVALID_HANDLE_VALUE)
        services_.line.close(port);
}

void PulseEngine::start(const EngineOptions& options, os::PortHandle port, const std::string& portName) {
    if (running())
        return;
    loop_ = std::make_unique<PulseLoop>(services_, port, portName, [this](const EngineEvent& event) {
        events_.push(event);
        if (eventSignal_ != nullptr)
            eventSignal_->raise();
        if (follower_ == nullptr)
            return;
        if (event.kind == EngineEventKind::EdgePulse && event.lineSent && event.error == 0)
            follower_->edgeSent(event.target.totalNanoseconds());
        else if (event.kind == EngineEventKind::PortLost)
            follower_->portLost();
    });
    loop_->setOptions(options);
    loop_->arm(options);
    startAt_ = options.startAt;
    chooseSounds(options);
    threadDone_.store(false);
    {
        std::lock_guard lock(grantMutex_);
        grant_.reset();
    }
    thread_ = std::jthread([this] { threadMain(); });
}

void PulseEngine::threadMain() {
    const os::PriorityGrant grant = services_.priority.raiseCallingThread();
    {
        std::lock_guard lock(grantMutex_);
        grant_ = grant;
    }
    if (eventSignal_ != nullptr)
        eventSignal_->raise();
    prefaultStack();
    finalPort_ = loop_->run();
    threadDone_.store(true, std::memory_order_release);
}

os::PortHandle PulseEngine::stop() {
    if (!running())
        return os::INVALID_HANDLE_VALUE;
    services_.sound.playAt(false, false, nullptr);
    loop_->requestStop();
    // A wake-up sent just before the loop went to sleep is lost, so send until it is gone.
    while (!threadDone_.load(std::memory_order_acquire)) {
        services_.clock.interruptSleep();
        std::this_thread::sleep_for(kStopRetry);
    }
    thread_.join();
    loop_.reset();
    const os::PortHandle port = finalPort_;
    finalPort_ = os::INVALID_HANDLE_VALUE;
    return port;
}

void PulseEngine::wakeOnEvents(os::EventSignal* signal) {
    if (!running())
        eventSignal_ = signal;
}

void PulseEngine::followEdges(EdgeFollower* follower) {
    if (!running())
        follower_ = follower;
}

void PulseEngine::setOptions(const EngineOptions& options) {
    if (!loop_)
        return;
    // The start and the count are the run's from its start: arming again here
    // would race the pulse thread, and an option changed would lose the count.
    loop_->setOptions(options);
    chooseSounds(options);
    services_.clock.interruptSleep();  // a newly chosen target may come before the planned wake-up
}

void PulseEngine::chooseSounds(const EngineOptions& options) {
    // The start is the run's, armed once: a change of options keeps it.
    EngineOptions placed = options;
    placed.startAt = startAt_;
    services_.sound.playAt(options.tick, options.beep, soundScheduleFor(placed, services_.kernelClock));
}

std::optional<os::PriorityGrant> PulseEngine::priorityGrant() const {
    std::lock_guard lock(grantMutex_);
    return grant_;
}

}  // namespace ostrel::timing
