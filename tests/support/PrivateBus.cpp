// Starts and stops the tests' own message bus.
#include "support/PrivateBus.h"

#include <QFile>

namespace ostrel::test {
namespace {

// Listens only on the folder's socket, activates no service and lets every
// client send to and own any name.
constexpr const char* kConfiguration =
    R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

// In milliseconds, and applied to each wait separately, so start-up or shutdown as a whole may
// take longer.
constexpr int kStartTimeoutMs = 10'000;

}  // namespace

PrivateBus::PrivateBus() {
    const QString configPath = folder_.filePath(QStringLiteral("bus.conf"));
    QFile config(configPath);
    if (!folder_.isValid() || !config.open(QIODevice::WriteOnly)) {
        error_ = QStringLiteral("cannot write the bus configuration in a temporary folder");
        return;
    }
    config.write(QString::fromLatin1(kConfiguration).arg(folder_.path()).toUtf8());
    // Closing flushes the buffered text, so the daemon started next finds a complete file.
    config.close();

    // With --nofork the daemon stays the direct child of daemon_, so the destructor's signals
    // reach it. The configuration names only a directory for the socket, so the address has to be
    // read from what --print-address writes.
    daemon_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + configPath,
                                                  QStringLiteral("--nofork"), QStringLiteral("--print-address")});
    if (!daemon_.waitForStarted(kStartTimeoutMs)) {
        error_ = QStringLiteral("dbus-daemon does not start (package dbus-daemon): ") + daemon_.errorString();
        return;
    }
    // Waits for a whole line, since the address may arrive in pieces; a timeout or the daemon's
    // exit ends the loop too, and the address then stays empty if nothing was printed.
    while (!daemon_.canReadLine() && daemon_.waitForReadyRead(kStartTimeoutMs)) {
    }
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    if (address_.isEmpty())
        error_ = QStringLiteral("dbus-daemon printed no address: ") + QString::fromUtf8(daemon_.readAllStandardError());
}

PrivateBus::~PrivateBus() {
    if (daemon_.state() == QProcess::NotRunning)
        return;
    daemon_.terminate();
    // Each wait also lets QProcess collect the ended child.
    if (!daemon_.waitForFinished(kStartTimeoutMs))
        daemon_.kill();
    daemon_.waitForFinished(kStartTimeoutMs);
}

QString PrivateBus::missingAddress() const {
    return QStringLiteral("unix:path=") + folder_.filePath(QStringLiteral("no-bus"));
}

}  // namespace ostrel::test
