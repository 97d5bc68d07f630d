// Answers RealtimeKit's calls as the test's case says.
#include "support/RealtimeKitStandIn.h"

#include <QDBusMessage>
#include <QDBusVariant>

namespace ostrel::test {
namespace {

// Serves a scripted service over D-Bus as a virtual object, so one handler receives every call to
// the path. The handler matches interface, member and signature together, logs the call, and then
// answers according to the behaviour fixed at construction. Both scheduling requests share one
// helper, which keeps the thread id before it decides on a reply. The log and the list of ids have
// a mutex each, and readers get copies, so a test may look while calls still arrive.
const QString kService = QStringLiteral("org.freedesktop.RealtimeKit1");
const QString kPath = QStringLiteral("/org/freedesktop/RealtimeKit1");
const QString kInterface = QStringLiteral("org.freedesktop.RealtimeKit1");
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

using Behaviour = RealtimeKitStandIn::Behaviour;

// The property's value with the D-Bus type the real service gives it.
QVariant propertyValue(const QString& name) {
    if (name == QLatin1String("MaxRealtimePriority"))
        return QVariant::fromValue<int>(RealtimeKitStandIn::kMaxRealtimePriority);
    if (name == QLatin1String("RTTimeUSecMax"))
        return QVariant::fromValue<qlonglong>(RealtimeKitStandIn::kRtTimeUSecMax);
    if (name == QLatin1String("MinNiceLevel"))
        return QVariant::fromValue<int>(RealtimeKitStandIn::kMinNiceLevel);
    return {};
}

}  // namespace

void CallLog::add(std::string step) {
    const std::lock_guard lock(mutex_);
    steps_.push_back(std::move(step));
}

std::vector<std::string> CallLog::steps() const {
    const std::lock_guard lock(mutex_);
    return steps_;
}

RealtimeKitStandIn::RealtimeKitStandIn(Behaviour behaviour, CallLog& log) : behaviour_(behaviour), log_(log) {}

bool RealtimeKitStandIn::publish(QDBusConnection connection) {
    // The object is registered before the name, so a client that sees the service appear already
    // finds the object there.
    return connection.registerVirtualObject(kPath, this) && connection.registerService(kService);
}

std::vector<std::uint64_t> RealtimeKitStandIn::threadIds() const {
    const std::lock_guard lock(mutex_);
    return threadIds_;
}

QString RealtimeKitStandIn::introspect(const QString& /*path*/) const { return {}; }

bool RealtimeKitStandIn::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    // Gives for example "org.freedesktop.RealtimeKit1.MakeThreadRealtime(tu)". With the signature
    // in the text, a match also proves the number and types of the arguments, so the branches
    // below index them without a check.
    const QString call = message.interface() + QLatin1Char('.') + message.member() + QLatin1Char('(') +
                         message.signature() + QLatin1Char(')');
    const QList<QVariant> arguments = message.arguments();

    if (call == kPropertiesInterface + QLatin1String(".Get(ss)") && arguments[0].toString() == kInterface) {
        const QString name = arguments[1].toString();
        log_.add("Get " + name.toStdString());
        // Returning true without a reply tells Qt the call was handled, so Qt sends no error
        // itself and the caller is left waiting.
        if (behaviour_ == Behaviour::Silent)
            return true;
        const QVariant value = propertyValue(name);
        // A property reply must carry a D-Bus variant, hence the QDBusVariant around the value. An
        // unknown name yields an invalid QVariant and gets an error instead.
        connection.send(value.isValid() ? message.createReply(QVariant::fromValue(QDBusVariant(value)))
                                        : message.createErrorReply(QDBusError::InvalidArgs, name));
        return true;
    }
    // The real service's argument types: a 64-bit thread id, then an unsigned
    // priority or a signed nice level. Other types are refused as it would.
    if (call == kInterface + QLatin1String(".MakeThreadRealtime(tu)")) {
        log_.add("MakeThreadRealtime " + std::to_string(arguments[1].toUInt()));
        // For SilentOnRealtime both conditions matter: the request is not granted, but silence is
        // checked first, so no refusal goes out.
        answerRequest(message, connection, behaviour_ == Behaviour::Grants,
                      behaviour_ == Behaviour::Silent || behaviour_ == Behaviour::SilentOnRealtime);
        return true;
    }
    if (call == kInterface + QLatin1String(".MakeThreadHighPriority(ti)")) {
        log_.add("MakeThreadHighPriority " + std::to_string(arguments[1].toInt()));
        answerRequest(message, connection, behaviour_ == Behaviour::Grants || behaviour_ == Behaviour::RefusesRealtime,
                      behaviour_ == Behaviour::Silent);
        return true;
    }
    // Wrong argument types end here too, so a mistaken call shows up in the log as well as in the
    // error reply.
    log_.add("unexpected " + call.toStdString());
    connection.send(message.createErrorReply(QDBusError::UnknownMethod, call));
    return true;
}

void RealtimeKitStandIn::answerRequest(const QDBusMessage& message, const QDBusConnection& connection, bool granted,
                                       bool silent) {
    {
        // The lock covers only the list and is released before the reply is sent. The id is kept
        // for refused and unanswered requests too.
        const std::lock_guard lock(mutex_);
        threadIds_.push_back(message.arguments()[0].toULongLong());
    }
    if (silent)
        return;
    connection.send(granted ? message.createReply()
                            : message.createErrorReply(QDBusError::AccessDenied, QStringLiteral("not permitted")));
}

}  // namespace ostrel::test
