// Pings posted from a helper thread and timed on the GUI thread.
#include "bench/WindowPing.h"

#include <time.h>

#include <QCoreApplication>
#include <QEvent>

namespace ostrel::bench {
namespace {

// Measures how long events wait for the thread that owns the object. A helper thread stamps each
// ping and posts it, and Qt delivers it to customEvent on the owning thread, where the wait is the
// time now less the stamp. The recorded waits are touched only there, so start and stop belong on
// that thread too; the two threads share just the atomics.
std::int64_t monotonicNs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

const QEvent::Type kPingType = static_cast<QEvent::Type>(QEvent::registerEventType());

class PingEvent : public QEvent {
public:
    explicit PingEvent(std::int64_t postedNs) : QEvent(kPingType), postedNs(postedNs) {}
    const std::int64_t postedNs;
};

}  // namespace

WindowPing::WindowPing(std::size_t capacity) : capacity_(capacity) { waits_.reserve(capacity); }

WindowPing::~WindowPing() { stop(); }

void WindowPing::start() {
    stop();
    waits_.clear();
    worstWait_ = std::chrono::nanoseconds{-1};
    posted_ = 0;
    stop_ = false;
    poster_ = std::thread([this] { postEvery(kInterval); });
}

void WindowPing::stop() {
    if (!poster_.joinable())
        return;
    stop_ = true;
    // Joined before the flush, because the poster may still post one ping after stop_ is set.
    poster_.join();
    QCoreApplication::sendPostedEvents(this, kPingType);
}

// On a fixed grid of the monotonic clock, so that a late wake-up of this thread shifts no later ping.
void WindowPing::postEvery(std::chrono::milliseconds interval) {
    timespec next;
    clock_gettime(CLOCK_MONOTONIC, &next);
    while (!stop_.load()) {
        next.tv_nsec += std::chrono::nanoseconds{interval}.count();
        // 995 ms plus 10 ms becomes 5 ms of the next second; one carry is enough for an interval
        // below a second.
        if (next.tv_nsec >= 1'000'000'000) {
            next.tv_nsec -= 1'000'000'000;
            ++next.tv_sec;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
        QCoreApplication::postEvent(this, new PingEvent(monotonicNs()));
        ++posted_;
    }
}

void WindowPing::customEvent(QEvent* event) {
    // Pings beyond the capacity are dropped, so waits_ never reallocates while measuring; posted_
    // still counts them.
    if (event->type() != kPingType || waits_.size() >= capacity_)
        return;
    const std::int64_t postedNs = static_cast<PingEvent*>(event)->postedNs;
    const std::chrono::nanoseconds wait{monotonicNs() - postedNs};
    waits_.push_back(wait);
    if (wait > worstWait_) {
        worstWait_ = wait;
        worstPostedNs_ = postedNs;
    }
}

}  // namespace ostrel::bench
