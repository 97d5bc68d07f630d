// A platform that records every call and plays a scripted clock, for driving
// the window and the scheduler without a port, a sound card or the real time.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QTemporaryDir>

#include "platform/Platform.h"
#include "platform/SettingsStore.h"
#include "support/FakePortList.h"

namespace ostrel::test {

class FakePlatform : public platform::Platform {
public:
    // The settings file lives in a fresh temporary folder.
    FakePlatform();
    ~FakePlatform() override;

    // h:m:s.ms on an arbitrary day.
    static platform::UtcSample at(int hour, int minute, int second, int millisecond);

    // The samples that readUtcClock() returns, in order. Past the end it
    // reports a failure and returns mid-second, so a loop always ends.
    void scriptClock(std::vector<platform::UtcSample> samples);
    bool clockScriptUsedUp() const { return clock_.empty(); }

    // Port names that open, with the handle each gets; every other name fails.
    std::map<std::string, platform::PortHandle> openablePorts;
    // Whether asserting DTR at Start succeeds.
    bool dtrSucceeds = true;
    // Whether setTimer and killTimer also drive the window's real timers.
    bool realTimers = false;
    // Whether the help viewer starts.
    bool helpViewerStarts = false;
    // The serial ports the machine seems to have.
    FakePortList ports;

    // What happened, in order: "open COM4", "dtr 7 low", "close 7", "repaint 12:0:7.00",
    // "priority time-critical", "beep 2000Hz 3ms", "tick", "timer 100 5ms", "kill timer 100",
    // "message <text>", "help <file> 0x20066".
    std::vector<std::string> trace;
    std::vector<std::string> messages;
    std::set<platform::PortHandle> openPorts;
    platform::ThreadPriority priority = platform::ThreadPriority::Normal;
    std::map<unsigned, long long> timers;  // id -> interval in ms

    // Where the settings file lives.
    std::string settingsFilePath() const;

    platform::PortHandle openPort(const std::string& portName) override;
    bool setDtr(platform::PortHandle port, bool asserted) override;
    void closePort(platform::PortHandle port) override;
    platform::UtcSample readUtcClock() override;
    void setTimer(platform::Dialog& window, unsigned id, std::chrono::milliseconds interval) override;
    void killTimer(platform::Dialog& window, unsigned id) override;
    void setThreadPriority(platform::ThreadPriority priority) override;
    void forceRepaint(QWidget& widget) override;
    void messageBox(QWidget& owner, const std::string& text) override;
    void playTick() override;
    void beep(unsigned frequencyHz, std::chrono::milliseconds duration) override;
    bool launchHelp(const std::string& helpFile, unsigned topic) override;
    platform::SettingsStore& settings() override { return *settings_; }
    platform::PortList& portList() override { return ports; }

private:
    QTemporaryDir settingsFolder_;
    std::unique_ptr<platform::SettingsStore> settings_;
    std::deque<platform::UtcSample> clock_;
};

}  // namespace ostrel::test
