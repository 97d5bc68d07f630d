// Asks RealtimeKit over D-Bus with blocking calls bounded by a timeout.
#include "os/linux/scheduling/RealtimeKit.h"

#include <algorithm>
#include <limits>

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariant>

namespace ostrel::os::linux_priority {
namespace {

// Reads RealtimeKit's limits as D-Bus properties and asks it to raise threads. Requests all go
// through ask(), which picks the connection, waits for the reply and sorts the outcome into
// Granted, Refused or Silent. Once a request has gone unanswered, silent_ stays set and later
// requests on the same object return Silent without using the bus.
const QString kService = QStringLiteral("org.freedesktop.RealtimeKit1");
const QString kPath = QStringLiteral("/org/freedesktop/RealtimeKit1");
const QString kInterface = QStringLiteral("org.freedesktop.RealtimeKit1");
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// Out-of-range property values are held to the nearest int rather than wrapped.
int toInt(long long value) {
    return static_cast<int>(
        std::clamp<long long>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

QDBusMessage serviceCall(const char* method) {
    return QDBusMessage::createMethodCall(kService, kPath, kInterface, QString::fromLatin1(method));
}

}  // namespace

// Qt finds connections by name, so the object's address goes into it to keep two live objects from
// sharing one.
RealtimeKit::RealtimeKit(std::string busAddress, std::chrono::milliseconds timeout)
    : busAddress_(std::move(busAddress)),
      connectionName_("ostrel-realtimekit-" + std::to_string(reinterpret_cast<std::uintptr_t>(this))),
      timeout_(timeout) {}

RealtimeKit::~RealtimeKit() {
    // Only the named connection is ours to close; the system bus connection is shared with the
    // rest of the process.
    if (!busAddress_.empty())
        QDBusConnection::disconnectFromBus(QString::fromStdString(connectionName_));
}

RealtimeKitAnswer RealtimeKit::ask(const QDBusMessage& call, QVariant* value) {
    // Keeps a hung service from costing one timeout for each further request.
    if (silent_)
        return RealtimeKitAnswer::Silent;
    // The shared connection for the system bus; a named one of our own for an
    // address, made once and found again by its name.
    const QDBusConnection connection = busAddress_.empty()
                                           ? QDBusConnection::systemBus()
                                           : QDBusConnection::connectToBus(QString::fromStdString(busAddress_),
                                                                           QString::fromStdString(connectionName_));
    // An unreachable bus counts as Refused and leaves silent_ clear.
    if (!connection.isConnected())
        return RealtimeKitAnswer::Refused;
    // QDBus::Block waits without running any event loop, so the calling thread
    // need not be a Qt one.
    const QDBusMessage reply = connection.call(call, QDBus::Block, static_cast<int>(timeout_.count()));
    if (reply.type() == QDBusMessage::ReplyMessage) {
        // A reply without exactly one argument becomes an invalid QVariant, which readProperty
        // then rejects as not a number.
        if (value != nullptr)
            *value = reply.arguments().size() == 1 ? reply.arguments().front() : QVariant();
        return RealtimeKitAnswer::Granted;
    }
    const QDBusError::ErrorType error = QDBusError(reply).type();
    // Only errors that mean no answer came count as silence. Any other error is Refused, after
    // which a different request may still be granted.
    silent_ = error == QDBusError::NoReply || error == QDBusError::Timeout || error == QDBusError::TimedOut;
    return silent_ ? RealtimeKitAnswer::Silent : RealtimeKitAnswer::Refused;
}

std::optional<long long> RealtimeKit::readProperty(const char* name) {
    QDBusMessage get = QDBusMessage::createMethodCall(kService, kPath, kPropertiesInterface, QStringLiteral("Get"));
    get << kInterface << QString::fromLatin1(name);
    QVariant reply;
    if (ask(get, &reply) != RealtimeKitAnswer::Granted)
        return std::nullopt;
    // Get returns its value wrapped in a D-Bus variant, so it is unwrapped before the conversion.
    // A reply of another type unwraps to an invalid value and fails the number check.
    const QVariant value = qvariant_cast<QDBusVariant>(reply).variant();
    bool isNumber = false;
    const long long number = value.toLongLong(&isNumber);
    if (!isNumber)
        return std::nullopt;
    return number;
}

// Gives all three limits or none, stopping at the first property that cannot be read.
std::optional<RealtimeKitLimits> RealtimeKit::readLimits() {
    const auto maxPriority = readProperty("MaxRealtimePriority");
    if (!maxPriority)
        return std::nullopt;
    const auto rtTimeMax = readProperty("RTTimeUSecMax");
    if (!rtTimeMax)
        return std::nullopt;
    const auto minNice = readProperty("MinNiceLevel");
    if (!minNice)
        return std::nullopt;
    return RealtimeKitLimits{toInt(*maxPriority), std::chrono::microseconds(*rtTimeMax), toInt(*minNice)};
}

RealtimeKitAnswer RealtimeKit::makeThreadRealtime(std::uint64_t threadId, std::uint32_t priority) {
    QDBusMessage call = serviceCall("MakeThreadRealtime");
    // The argument types set the D-Bus signature of the call, here an unsigned 64-bit and an
    // unsigned 32-bit integer; another C++ type would change the signature sent.
    call << QVariant::fromValue<qulonglong>(threadId) << QVariant::fromValue<uint>(priority);
    return ask(call);
}

RealtimeKitAnswer RealtimeKit::makeThreadHighPriority(std::uint64_t threadId, std::int32_t niceLevel) {
    QDBusMessage call = serviceCall("MakeThreadHighPriority");
    // The nice level goes out signed, unlike the priority above, because raising a thread takes a
    // negative value.
    call << QVariant::fromValue<qulonglong>(threadId) << QVariant::fromValue<int>(niceLevel);
    return ask(call);
}

}  // namespace ostrel::os::linux_priority
