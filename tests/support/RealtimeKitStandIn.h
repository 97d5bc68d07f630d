// A stand-in for the desktop's RealtimeKit service, published on a test's
// private bus. It changes no scheduling: it answers its three properties,
// records each request in a shared log and grants, refuses or stays silent as told.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include <QDBusConnection>
#include <QDBusVirtualObject>

namespace ostrel::test {

// Steps in order, from any thread.
class CallLog {
public:
    void add(std::string step);
    std::vector<std::string> steps() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> steps_;
};

class RealtimeKitStandIn : public QDBusVirtualObject {
public:
    enum class Behaviour {
        Grants,            // every request
        RefusesRealtime,   // MakeThreadRealtime refused, MakeThreadHighPriority granted
        RefusesAll,        // both refused
        Silent,            // takes every call, answers none
        SilentOnRealtime,  // answers the properties, then not MakeThreadRealtime
    };

    // The service's properties: its defaults on a desktop, less the nice level.
    static constexpr int kMaxRealtimePriority = 20;
    static constexpr long long kRtTimeUSecMax = 200'000;
    static constexpr int kMinNiceLevel = -15;

    RealtimeKitStandIn(Behaviour behaviour, CallLog& log);

    // Registers the object and takes the service's name on `connection`.
    // @return false when either is refused.
    bool publish(QDBusConnection connection);

    // The thread ids named in each request, in order.
    std::vector<std::uint64_t> threadIds() const;

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    // Logs a request, then grants it, refuses it or leaves it unanswered.
    void answerRequest(const QDBusMessage& message, const QDBusConnection& connection, bool granted, bool silent);

    Behaviour behaviour_;
    CallLog& log_;
    mutable std::mutex mutex_;
    std::vector<std::uint64_t> threadIds_;
};

}  // namespace ostrel::test
