// A D-Bus daemon of the test's own, on a socket in a temporary folder, so that
// tests never reach the machine's system or session bus.
#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace ostrel::test {

class PrivateBus {
public:
    // Starts dbus-daemon and waits for the address it listens on.
    PrivateBus();
    // Stops the daemon.
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // The address to connect to; empty when the daemon did not start.
    const QString& address() const { return address_; }
    // Why the daemon did not start.
    const QString& error() const { return error_; }
    // An address in the same folder where no bus listens.
    QString missingAddress() const;

private:
    QTemporaryDir folder_;
    QProcess daemon_;
    QString address_;
    QString error_;
};

}  // namespace ostrel::test
