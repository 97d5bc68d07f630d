// How long the GUI thread keeps the window waiting: a helper thread posts a
// "ping" event to it every 10 ms, and each ping's wait from posting to
// handling is recorded, as a click on the window would wait.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

#include <QObject>

class QEvent;

namespace ostrel::bench {

class WindowPing : public QObject {
public:
    static constexpr std::chrono::milliseconds kInterval{10};

    // Lives on the calling (GUI) thread; room for `capacity` pings is kept from the start.
    explicit WindowPing(std::size_t capacity);
    ~WindowPing() override;

    // Starts posting; the waits recorded so far are forgotten.
    void start();
    // Stops posting, then handles the pings still queued, so that none is lost.
    void stop();

    // The wait of each ping handled, in order.
    const std::vector<std::chrono::nanoseconds>& waits() const { return waits_; }
    std::size_t posted() const { return posted_.load(); }
    // When the ping that waited longest was posted, on the monotonic clock in ns.
    std::int64_t worstPostedNs() const { return worstPostedNs_; }

protected:
    void customEvent(QEvent* event) override;

private:
    void postEvery(std::chrono::milliseconds interval);

    std::vector<std::chrono::nanoseconds> waits_;
    std::chrono::nanoseconds worstWait_{-1};
    std::int64_t worstPostedNs_ = 0;
    std::size_t capacity_;
    std::atomic<bool> stop_{false};
    std::atomic<std::size_t> posted_{0};
    std::thread poster_;
};

}  // namespace ostrel::bench
