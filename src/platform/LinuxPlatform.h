// The platform on Linux and Qt: the serial line, the clock, priority, sound,
// window timers, message boxes, the settings file and the port list.
#pragma once

#include <time.h>

#include <cerrno>
#include <memory>

#include "platform/Platform.h"
#include "platform/SettingsStore.h"
#include "platform/linux/AlsaSound.h"
#include "platform/linux/LinuxSerialLine.h"
#include "platform/linux/LinuxUtcClock.h"
#include "platform/linux/QtPortList.h"
#include "platform/linux/SerialPort.h"
#include "platform/linux/LinuxRealtimePriority.h"

namespace ostrel::platform {

// Joins the calls of the window and the pulse engine to their Linux and Qt implementations. Port
// calls go to the linux_serial functions and timers to the Dialog itself, while the engine's
// services are members that engineServices() hands out by reference. This object must therefore
// outlive whatever uses that bundle; a log from createPulseLog() belongs to its caller instead.
class LinuxPlatform : public Platform {
public:
    // `applicationName` names the settings file and captions message boxes.
    LinuxPlatform(std::string applicationName, std::unique_ptr<SettingsStore> settings);
    ~LinuxPlatform() override;

    PortOpenResult openPort(const std::string& portName) override;
    std::string devicePathForPort(const std::string& portName) const override {
        return linux_serial::devicePathForPort(portName);
    }
    int setDtr(PortHandle port, bool asserted) override {
        // errno is read only after a refusal and straight after the call, so a stale value from
        // earlier cannot turn a success into an error.
        return linux_serial::setDtrLine(port, asserted) ? 0 : errno;
    }
    void closePort(PortHandle port) override;
    UtcSample readUtcClock() override {
        timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        // Nanoseconds run from 0 to 999999999, which fits 32 bits, so the cast loses nothing.
        return {now.tv_sec, static_cast<std::int32_t>(now.tv_nsec)};
    }
    void setTimer(Dialog& window, unsigned id, std::chrono::milliseconds interval) override;
    void killTimer(Dialog& window, unsigned id) override;
    void messageBox(QWidget& owner, const std::string& text) override;
    EngineServices engineServices() override;
    std::unique_ptr<PulseLog> createPulseLog(const std::string& headerLine) override;
    bool launchHelp(const std::string& helpFile, unsigned topic) override;
    SettingsStore& settings() override { return *settings_; }
    PortList& portList() override { return portList_; }

private:
    std::string applicationName_;
    // Must not be null: settings() dereferences it without a check.
    std::unique_ptr<SettingsStore> settings_;
    linux_clock::LinuxUtcClock clock_;
    linux_serial::LinuxSerialLine line_;
    linux_priority::LinuxRealtimePriority priority_;
    linux_sound::AlsaSound sound_;
    std::unique_ptr<KernelClock> kernelClock_;
    linux_ports::QtPortList portList_;
};

}  // namespace ostrel::platform
