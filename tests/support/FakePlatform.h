// A platform that records every call and plays a scripted clock, for driving
// the window and the engine behind it without a port, a sound card or the real time.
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
#include "support/EngineFakes.h"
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

    // Port names that open, with the handle each gets. A port already open is refused
    // with EBUSY; a name in refusedPorts with its errno; every other name with ENOENT.
    std::map<std::string, platform::PortHandle> openablePorts;
    std::map<std::string, int> refusedPorts;
    // The errno with which asserting DTR at Start fails; 0: it succeeds.
    int dtrError = 0;
    // Whether setTimer and killTimer also drive the window's real timers.
    bool realTimers = false;
    // Whether the help viewer starts.
    bool helpViewerStarts = false;
    // The serial ports the machine seems to have.
    FakePortList ports;

    // What happened, in order: "open COM4", "dtr 7 high", "close 7", "timer 100 50ms",
    // "kill timer 100", "message <text>", "help <file> 0x20066".
    std::vector<std::string> trace;
    std::vector<std::string> messages;
    std::set<platform::PortHandle> openPorts;
    std::map<unsigned, long long> timers;  // id -> interval in ms

    // Where the settings file lives.
    std::string settingsFilePath() const;
    // Reads the settings file again, as a new run of the program would.
    void reloadSettings();

    platform::PortOpenResult openPort(const std::string& portName) override;
    // The real mapping: it is plain text, and the messages read as the user would see them.
    std::string devicePathForPort(const std::string& portName) const override;
    int setDtr(platform::PortHandle port, bool asserted) override;
    void closePort(platform::PortHandle port) override;
    platform::UtcSample readUtcClock() override;
    void setTimer(platform::Dialog& window, unsigned id, std::chrono::milliseconds interval) override;
    void killTimer(platform::Dialog& window, unsigned id) override;
    void messageBox(QWidget& owner, const std::string& text) override;
    platform::EngineServices engineServices() override;
    // A real log file in the settings folder's "state" folder.
    std::unique_ptr<platform::PulseLog> createPulseLog(const std::string& headerLine) override;
    std::string pulseLogFolder() const;
    bool launchHelp(const std::string& helpFile, unsigned topic) override;
    platform::SettingsStore& settings() override { return *settings_; }
    platform::PortList& portList() override { return ports; }

    // The engine behind the window stands still at 12:00:00.500 and sleeps
    // until it is stopped: it never pulses in window tests.
    ParkedClock engineClock{simNs(12, 0, 0, 500)};
    std::vector<std::string> engineTrace;  // read only while the engine is stopped
    RecordingLine engineLine{engineClock, engineTrace};
    RecordingSound engineSound{engineClock, engineTrace};
    FakePriority enginePriority;
    ScriptedKernelClock kernelClock;

private:
    QTemporaryDir settingsFolder_;
    std::unique_ptr<platform::SettingsStore> settings_;
    std::deque<platform::UtcSample> clock_;
};

}  // namespace ostrel::test
