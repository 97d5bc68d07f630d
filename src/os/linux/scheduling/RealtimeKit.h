// The desktop's RealtimeKit service (rtkit-daemon) on D-Bus, which raises a
// thread of an unprivileged process when asked.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

class QDBusMessage;
class QVariant;

namespace ostrel::os::linux_priority {

// What the service grants at most.
struct RealtimeKitLimits {
    int maxRealtimePriority = 0;             // the highest SCHED_FIFO priority
    std::chrono::microseconds rtTimeMax{0};  // RLIMIT_RTTIME the process must keep to
    int minNiceLevel = 0;                    // the lowest nice value
};

enum class RealtimeKitAnswer {
    Granted,
    Refused,  // an error reply: the service said no, or it is not on the bus
    Silent,   // no reply within the timeout: the service hangs
};

class RealtimeKit {
public:
    // `busAddress`: the D-Bus address the service is looked for on; empty for
    // the system bus. Every call blocks for at most `timeout`. Calls may come
    // from any thread, a Qt one or not.
    RealtimeKit(std::string busAddress, std::chrono::milliseconds timeout);
    ~RealtimeKit();
    RealtimeKit(const RealtimeKit&) = delete;
    RealtimeKit& operator=(const RealtimeKit&) = delete;

    // @return the service's limits, or nullopt when there is no bus, no
    // service, a refusal, an answer of the wrong type or no answer in time.
    // A service that is silent once is not asked again.
    std::optional<RealtimeKitLimits> readLimits();

    // MakeThreadRealtime: SCHED_FIFO at `priority` for kernel thread `threadId`.
    RealtimeKitAnswer makeThreadRealtime(std::uint64_t threadId, std::uint32_t priority);

    // MakeThreadHighPriority: nice `niceLevel` for kernel thread `threadId`.
    RealtimeKitAnswer makeThreadHighPriority(std::uint64_t threadId, std::int32_t niceLevel);

private:
    // Sends `call` and waits for the reply; stores its single argument in
    // `value` when given. Once silent, the service is not asked again.
    RealtimeKitAnswer ask(const QDBusMessage& call, QVariant* value = nullptr);
    std::optional<long long> readProperty(const char* name);

    std::string busAddress_;
    std::string connectionName_;
    std::chrono::milliseconds timeout_;
    bool silent_ = false;
};

}  // namespace ostrel::os::linux_priority
