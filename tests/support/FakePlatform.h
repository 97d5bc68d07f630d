// Every operating-system fact and window service that the window uses, recording
// each call in one trace and playing a scripted clock, for driving the window and
// the engine behind it without a port, a sound card or the real time.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QTemporaryDir>

#include "dialog/MessageBoxes.h"
#include "dialog/WindowTimers.h"
#include "os/HelpViewer.h"
#include "os/PulseLog.h"
#include "os/SerialLine.h"
#include "os/UtcClock.h"
#include "os/linux/system/PosixWholeFiles.h"
#include "run/RunServices.h"
#include "settings/SettingsStore.h"
#include "support/EngineFakes.h"
#include "support/FakeCpuLatencyLimit.h"
#include "support/FakeLineEchoes.h"
#include "support/FakePortList.h"
#include "support/RecordingWriter.h"
#include "ui/WindowServices.h"

namespace ostrel::test {

class FakePlatform {
public:
    // The settings file lives in a fresh temporary folder.
    FakePlatform();
    ~FakePlatform();
    FakePlatform(const FakePlatform&) = delete;
    FakePlatform& operator=(const FakePlatform&) = delete;

    // The bundles the window, the run and the help command take.
    ui::WindowServices windowServices();
    run::RunServices runServices();
    os::HelpViewer& helpViewer() { return helpViewer_; }
    dialog::MessageBoxes& messageBoxes() { return messageBoxes_; }

    // h:m:s.ms on an arbitrary day.
    static os::UtcSample at(int hour, int minute, int second, int millisecond);

    // The samples that readUtcClock() returns, in order. Past the end it
    // reports a failure and returns mid-second, so a loop always ends.
    void scriptClock(std::vector<os::UtcSample> samples);
    bool clockScriptUsedUp() const { return clock_.empty(); }

    // Port names that open, with the handle each gets. A port already open is refused
    // with EBUSY; a name in refusedPorts with its errno; every other name with ENOENT.
    std::map<std::string, os::PortHandle> openablePorts;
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
    std::set<os::PortHandle> openPorts;
    std::map<unsigned, long long> timers;  // id -> interval in ms

    // Where the settings file lives.
    std::string settingsFilePath() const;
    // Reads the settings file again, as a new run of the program would.
    void reloadSettings();

    os::PortOpenResult openPort(const std::string& portName);
    // The real mapping: it is plain text, and the messages read as the user would see them.
    std::string devicePathForPort(const std::string& portName) const;
    int setLines(os::PortHandle port, os::ModemLines lines, bool asserted);
    void closePort(os::PortHandle port);
    os::UtcSample readUtcClock();
    void setTimer(dialog::Dialog& window, unsigned id, std::chrono::milliseconds interval);
    void killTimer(dialog::Dialog& window, unsigned id);
    void messageBox(QWidget& owner, const std::string& text);
    timing::EngineServices engineServices();
    // When set, every pulse log made has stopped already, with this line.
    std::optional<std::string> pulseLogFailure;
    // A real log file in the settings folder's "state" folder.
    std::unique_ptr<os::PulseLog> createPulseLog(const std::string& headerLine);
    std::string pulseLogFolder() const;
    bool launchHelp(const std::string& helpFile, unsigned topic);
    settings::SettingsStore& settings() { return *settings_; }
    os::PortList& portList() { return ports; }

    // The engine behind the window stands still at 12:00:00.500 and sleeps
    // until it is stopped: it never pulses in window tests.
    ParkedClock engineClock{simNs(12, 0, 0, 500)};
    // When set before the window or run is made, the engine runs on this clock instead and pulses.
    os::UtcClock* runningEngineClock = nullptr;
    std::vector<std::string> engineTrace;  // read only while the engine is stopped
    RecordingLine engineLine{engineClock, engineTrace};
    RecordingSound engineSound{engineClock, engineTrace};
    FakePriority enginePriority;
    ScriptedKernelClock kernelClock;
    // The time message's thread parks on a clock of its own; its writer records.
    ParkedClock messageClock{simNs(12, 0, 0, 500)};
    RecordingWriter messageWriter{messageClock};
    FakeLineEchoes lineEchoes;
    FakePortNodes portNodes;
    FakeCpuLatencyLimit latencyLimit;

private:
    // Each interface forwards to the recording methods above.
    struct WindowLine : os::SerialLine {
        explicit WindowLine(FakePlatform& fake) : fake(fake) {}
        std::string devicePath(const std::string& portName) const override { return fake.devicePathForPort(portName); }
        os::PortOpenResult open(const std::string& portName) override { return fake.openPort(portName); }
        os::PortOpenResult openAndAssert(const std::string& portName) override;
        int assertLines(os::PortHandle port, os::ModemLines lines) override { return fake.setLines(port, lines, true); }
        int deassertLines(os::PortHandle port, os::ModemLines lines) override {
            return fake.setLines(port, lines, false);
        }
        int probeLines(os::PortHandle) override { return 0; }
        void close(os::PortHandle port) override { fake.closePort(port); }
        FakePlatform& fake;
    };
    struct WindowClock : os::UtcClock {
        explicit WindowClock(FakePlatform& fake) : fake(fake) {}
        os::UtcSample now() override { return fake.readUtcClock(); }
        void sleepUntil(os::UtcSample) override;
        void interruptSleep() override {}
        FakePlatform& fake;
    };
    struct LogFolder : os::PulseLogFolder {
        explicit LogFolder(FakePlatform& fake) : fake(fake) {}
        std::unique_ptr<os::PulseLog> create(const std::string& headerLine) override {
            return fake.createPulseLog(headerLine);
        }
        std::string dayFilePath(const os::UtcSample& day) const override;
        FakePlatform& fake;
    };
    struct Timers : dialog::WindowTimers {
        explicit Timers(FakePlatform& fake) : fake(fake) {}
        void set(dialog::Dialog& window, unsigned id, std::chrono::milliseconds interval) override {
            fake.setTimer(window, id, interval);
        }
        void kill(dialog::Dialog& window, unsigned id) override { fake.killTimer(window, id); }
        FakePlatform& fake;
    };
    struct Messages : dialog::MessageBoxes {
        explicit Messages(FakePlatform& fake) : fake(fake) {}
        void show(QWidget& owner, const std::string& text) override { fake.messageBox(owner, text); }
        FakePlatform& fake;
    };
    struct Help : os::HelpViewer {
        explicit Help(FakePlatform& fake) : fake(fake) {}
        bool show(const std::string& helpFile, unsigned topic) override { return fake.launchHelp(helpFile, topic); }
        FakePlatform& fake;
    };

    WindowLine windowLine_{*this};
    WindowClock windowClock_{*this};
    LogFolder logFolder_{*this};
    Timers timers_{*this};
    Messages messageBoxes_{*this};
    Help helpViewer_{*this};
    os::linux_file::PosixWholeFiles files_;
    QTemporaryDir settingsFolder_;
    std::unique_ptr<settings::SettingsStore> settings_;
    std::deque<os::UtcSample> clock_;
};

}  // namespace ostrel::test
