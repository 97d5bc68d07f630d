// ostrelo --check run as a user would, against real situations built here: a
// missing path, a FIFO, a pseudo-terminal held by another process, one whose
// group the user is not in, and real-time priority refused and granted.
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "os/linux/serial/SerialPort.h"
#include "support/PseudoTerminal.h"

namespace ostrel {
namespace {

using test::PseudoTerminal;

// Runs as the unprivileged user nobody, with no supplementary group.
const QStringList kAsNobody{"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"};

struct CheckRun {
    int status = -1;
    std::string output;
    QJsonObject json;

    // The line of `check`, as {"verdict", "found", "fix"}.
    QJsonObject line(const char* check) const {
        for (const auto& value : json.value("checks").toArray())
            if (value.toObject().value("check").toString() == QLatin1String(check))
                return value.toObject();
        return {};
    }
    std::string field(const char* check, const char* name) const {
        return line(check).value(QLatin1String(name)).toString().toStdString();
    }
};

// `prefix` (a command that changes who runs it) then the program with `arguments`.
// No RealtimeKit: the system bus is plainly absent, so the route to real time is the
// process's own.
CheckRun runCheck(const QStringList& prefix, const QStringList& arguments,
                  const std::function<void(QProcessEnvironment&)>& adjust = {}) {
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home.path());
    environment.insert("XDG_CONFIG_HOME", home.path());
    environment.insert("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + home.path() + "/no-bus");
    if (adjust)
        adjust(environment);
    QProcess program;
    program.setProcessEnvironment(environment);
    QStringList command = prefix;
    command << QStringLiteral(OSTRELO_EXECUTABLE) << QStringLiteral("--check") << arguments;
    program.start(command.takeFirst(), command);
    CheckRun run;
    if (!program.waitForFinished(30'000))
        return run;
    run.status = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    const QByteArray output = program.readAllStandardOutput();
    run.output = output.toStdString();
    run.json = QJsonDocument::fromJson(output).object();
    return run;
}

bool isRoot() { return ::geteuid() == 0; }

TEST(CheckCommand, AMissingPathFailsWithTheCommandThatListsThePorts) {
    const CheckRun run = runCheck({}, {"--port", "/dev/ostrel-test-no-such-port"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(
        run.output.starts_with("fail port     \"/dev/ostrel-test-no-such-port\" is "
                               "/dev/ostrel-test-no-such-port: no such device\n"
                               "              fix: ls -l /dev/serial/by-id/"))
        << run.output;
    for (const char* check : {"adapter", "priority", "clock", "latency", "sound", "desktop"})
        EXPECT_NE(run.output.find(std::string(" ") + check + " "), std::string::npos) << check << " missing";
}

// --loopback is the check's as --port is: a loopback without a port is refused
// as the run's door refuses it, and a loopback the saved settings lack is checked.
TEST(CheckCommand, TheLoopbackGivenIsCheckedAsTheRunWouldTakeIt) {
    const CheckRun run = runCheck({}, {"--port", "", "--loopback", "dcd", "--json"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.field("loopback", "verdict"), "fail");
    EXPECT_EQ(run.field("loopback", "found"), "A loopback on DCD needs a port to pulse and read back.");
    EXPECT_EQ(runCheck({}, {"--port", "", "--json"}).field("loopback", "verdict"), "");
}

TEST(CheckCommand, AFifoIsNoSerialPortAndIsNotOpened) {
    QTemporaryDir folder;
    const std::string fifo = folder.filePath("line").toStdString();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO with no writer would block: a check that opened it would hang here.
    const CheckRun run = runCheck({}, {"--port", QString::fromStdString(fifo), "--json"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.field("port", "verdict"), "fail");
    EXPECT_EQ(run.field("port", "found"), fifo + " is a FIFO (prw-------), not a serial port");
    EXPECT_TRUE(run.json.value("failed").toBool());
}

TEST(CheckCommand, APortHeldByAnotherProcessNamesIt) {
    const PseudoTerminal pty;
    ASSERT_FALSE(pty.slavePath().empty());
    int ready[2];
    int release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        // Holds the device exclusively, as a running program would, until told to go:
        // the end of `release` closes in the parent alone once this copy is gone.
        ::close(release[1]);
        ::close(ready[0]);
        const auto opened = os::linux_serial::openSerialDevice(pty.slavePath());
        const char byte = opened.error == 0 ? 'y' : 'n';
        (void)!::write(ready[1], &byte, 1);
        char ignored;
        (void)!::read(release[0], &ignored, 1);
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    char opened = 'n';
    ASSERT_EQ(::read(ready[0], &opened, 1), 1);
    ASSERT_EQ(opened, 'y') << "the helper could not take the device";

    const CheckRun run = runCheck({}, {"--port", QString::fromStdString(pty.slavePath()), "--json"});
    ::close(release[1]);
    ::waitpid(holder, nullptr, 0);
    ::close(ready[0]);

    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.field("port", "verdict"), "fail");
    const std::string pid = std::to_string(holder);
    EXPECT_NE(run.field("port", "found").find("(pid " + pid + ")"), std::string::npos) << run.field("port", "found");
    EXPECT_EQ(run.field("port", "fix"), "close that program, or: kill " + pid);
}

// nobody is in no group but its own, so a device of group dialout refuses it;
// and with RLIMIT_RTPRIO 0 and no capability, no real time either.
TEST(CheckCommand, AsNobodyTheGroupAndTheRealTimeLimitAreNamedWithTheirFixes) {
    if (!isRoot())
        GTEST_SKIP() << "needs root, to drop to the user nobody";
    const PseudoTerminal pty;
    ASSERT_FALSE(pty.slavePath().empty());
    // As udev leaves a USB adapter: crw-rw---- root dialout.
    const struct group* owner = ::getgrnam("dialout");
    ASSERT_NE(owner, nullptr);
    ASSERT_EQ(::chown(pty.slavePath().c_str(), 0, owner->gr_gid), 0);
    ASSERT_EQ(::chmod(pty.slavePath().c_str(), 0660), 0);
    const std::string group = owner->gr_name;

    const CheckRun run = runCheck(QStringList{"prlimit", "--rtprio=0:0", "--"} + kAsNobody,
                                  {"--port", QString::fromStdString(pty.slavePath()), "--json"});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_EQ(run.field("port", "verdict"), "fail");
    EXPECT_TRUE(run.field("port", "found").ends_with("group " + group + ", and nobody is not in group " + group))
        << run.field("port", "found");
    // With sudo in front where it is installed, or to be run as root where it is not.
    EXPECT_NE(run.field("port", "fix").find("usermod -aG " + group + " nobody   (then log out and in again)"),
              std::string::npos)
        << run.field("port", "fix");
    EXPECT_EQ(run.field("priority", "verdict"), "warn");
    EXPECT_TRUE(run.field("priority", "found").starts_with("not real-time")) << run.field("priority", "found");
    EXPECT_TRUE(run.field("priority", "fix").starts_with("/etc/security/limits.d/60-ostrelo.conf: nobody - rtprio 99"));
}

// crw------- root root: the group may do nothing, so joining it cannot help, and
// root's group is never one to join: the fix gives the device a group that may.
TEST(CheckCommand, AsNobodyAnOwnerOnlyDeviceGetsAUdevRuleAndNoGroup) {
    if (!isRoot())
        GTEST_SKIP() << "needs root, to drop to the user nobody";
    const PseudoTerminal pty;
    ASSERT_FALSE(pty.slavePath().empty());
    ASSERT_EQ(::chown(pty.slavePath().c_str(), 0, 0), 0);
    ASSERT_EQ(::chmod(pty.slavePath().c_str(), 0600), 0);

    const CheckRun run = runCheck(kAsNobody, {"--port", QString::fromStdString(pty.slavePath()), "--json"});
    EXPECT_EQ(run.field("port", "verdict"), "fail");
    const std::string found = run.field("port", "found");
    const std::string fix = run.field("port", "fix");
    EXPECT_NE(found.find("it is crw------- owner root group root"), std::string::npos) << found;
    EXPECT_NE(found.find("only its owner root may open it"), std::string::npos) << found;
    EXPECT_EQ(fix.find("usermod -aG root"), std::string::npos) << fix;
    EXPECT_NE(fix.find("GROUP=\"dialout\", MODE=\"0660\""), std::string::npos) << fix;
}

// As root on this machine, with no sudo on the path: no fix line starts with a
// command that is not there, and a machine without sound hardware is told so.
TEST(CheckCommand, AsRootTheFixesNameOnlyCommandsThatAreThere) {
    if (!isRoot())
        GTEST_SKIP() << "needs root";
    QTemporaryDir emptyPath;
    const CheckRun run =
        runCheck({}, {"--port", "/dev/ostrel-test-no-such-port", "--json"}, [&](QProcessEnvironment& environment) {
            environment.insert("PATH", emptyPath.path());
            environment.remove("XDG_RUNTIME_DIR");
        });
    ASSERT_FALSE(run.json.isEmpty()) << run.output;
    for (const auto& value : run.json.value("checks").toArray()) {
        const std::string fix = value.toObject().value("fix").toString().toStdString();
        EXPECT_EQ(fix.find("sudo "), std::string::npos) << fix;
        EXPECT_EQ(fix.find("systemctl --user"), std::string::npos) << fix;
    }
    const std::string soundFound = run.field("sound", "found");
    const std::string soundFix = run.field("sound", "fix");
    if (run.field("sound", "verdict") == "warn" && ::access("/dev/snd", F_OK) != 0) {
        EXPECT_NE(soundFound.find("no sound device (/dev/snd is absent)"), std::string::npos) << soundFound;
        EXPECT_EQ(soundFix.find("aplay"), std::string::npos) << soundFix;
    } else if (run.field("sound", "verdict") == "warn") {
        EXPECT_TRUE(soundFix.starts_with("apt-get install alsa-utils; then: aplay -L")) << soundFix;
    }
}

// Whether a process may set RLIMIT_RTPRIO to `limit`: a container can forbid even root to raise it.
bool realTimeLimitCanBeSet(rlim_t limit) {
    const pid_t child = ::fork();
    if (child == 0) {
        const rlimit wanted{limit, limit};
        ::_exit(::setrlimit(RLIMIT_RTPRIO, &wanted) == 0 ? 0 : 1);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(CheckCommand, RootGetsRealTimeByItsCapability) {
    if (!isRoot())
        GTEST_SKIP() << "needs root, whose CAP_SYS_NICE is the route";
    const CheckRun run = runCheck({}, {"--port", "", "--json"});
    EXPECT_EQ(run.field("priority", "verdict"), "ok");
    EXPECT_EQ(run.field("priority", "found"), "the pulse thread gets SCHED_FIFO 99 by CAP_SYS_NICE");
    EXPECT_NE(run.field("latency", "found").find("at SCHED_FIFO 99;"), std::string::npos)
        << run.field("latency", "found");
}

TEST(CheckCommand, ARealTimeLimitIsTheRouteToRealTimeForAnOrdinaryUser) {
    if (!isRoot())
        GTEST_SKIP() << "needs root, to drop to the user nobody";
    if (!realTimeLimitCanBeSet(40))
        GTEST_SKIP() << "this machine lets no one raise RLIMIT_RTPRIO";
    const CheckRun run = runCheck(QStringList{"prlimit", "--rtprio=40:40", "--"} + kAsNobody, {"--port", "", "--json"});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.field("priority", "verdict"), "ok");
    EXPECT_EQ(run.field("priority", "found"), "the pulse thread gets SCHED_FIFO 40 by RLIMIT_RTPRIO 40");
    EXPECT_NE(run.field("latency", "found").find("at SCHED_FIFO 40;"), std::string::npos)
        << run.field("latency", "found");
}

// A pseudo-terminal opens but has no modem lines: Start stops at DTR, and so
// does the check, with Start's own words.
TEST(CheckCommand, APseudoTerminalFailsAtTheStepStartFailsAt) {
    const PseudoTerminal pty;
    ASSERT_FALSE(pty.slavePath().empty());
    const QString port = QString::fromStdString(pty.slavePath());
    const CheckRun run = runCheck({}, {"--port", port, "--json"});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_EQ(run.field("port", "verdict"), "fail");
    const std::string startSays = "Unable to configure the serial port: " + pty.slavePath() + ": not a serial port.";
    EXPECT_TRUE(run.field("port", "found")
                    .ends_with(" opens, but DTR cannot be put at its rest level. Start says: " + startSays))
        << run.field("port", "found");
    EXPECT_TRUE(run.field("adapter", "found").starts_with("pseudo-terminal")) << run.field("adapter", "found");

    // Start itself, on the same device.
    QProcess start;
    start.setProcessChannelMode(QProcess::MergedChannels);
    start.start(QStringLiteral(OSTRELO_EXECUTABLE), {"--headless", "--port", port, "--pps"});
    ASSERT_TRUE(start.waitForFinished(30'000));
    EXPECT_EQ(start.exitCode(), 4);
    EXPECT_NE(start.readAll().toStdString().find(startSays), std::string::npos);
}

// With modem lines (the shim stands in for an adapter's), every step of Start passes.
TEST(CheckCommand, APseudoTerminalWithModemLinesTakesStartsSteps) {
    const PseudoTerminal pty;
    ASSERT_FALSE(pty.slavePath().empty());
    const CheckRun run = runCheck(
        {}, {"--port", QString::fromStdString(pty.slavePath()), "--json"}, [](QProcessEnvironment& environment) {
            environment.insert("LD_PRELOAD", QStringLiteral(PTY_MODEM_SHIM));
            // In a sanitizer build the shim comes before the sanitizer's runtime.
            const QString sanitizer = environment.value(QStringLiteral("ASAN_OPTIONS"));
            environment.insert(QStringLiteral("ASAN_OPTIONS"),
                               sanitizer + (sanitizer.isEmpty() ? "" : ":") + "verify_asan_link_order=0");
        });
    EXPECT_EQ(run.field("port", "verdict"), "ok");
    EXPECT_EQ(run.field("port", "found"), pty.slavePath() + " (kernel name " + pty.slavePath().substr(5) +
                                              ", no /dev/serial/by-id link) opens, takes DTR at its rest level and "
                                              "reads its modem lines back");
    EXPECT_EQ(run.status, run.json.value("failed").toBool() ? 1 : 0);
}

TEST(CheckCommand, NoTerminalIsNoAdapter) {
    const CheckRun run = runCheck({}, {"--port", "/dev/null", "--json"});
    EXPECT_EQ(run.field("port", "verdict"), "fail");
    EXPECT_EQ(run.field("adapter", "verdict"), "warn");
    EXPECT_EQ(run.field("adapter", "found"),
              "not a terminal (kernel subsystem mem): no adapter and no DTR or RTS wire");
}

TEST(CheckCommand, AFolderShowsItsTypeLetter) {
    QTemporaryDir folder;
    const CheckRun run = runCheck({}, {"--port", folder.path(), "--json"});
    EXPECT_TRUE(run.field("port", "found").ends_with(" is a folder (drwx------), not a serial port"))
        << run.field("port", "found");
}

}  // namespace
}  // namespace ostrel
