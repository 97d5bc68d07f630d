// The platform on Linux and Qt: the serial line, the clock, priority, sound,
// window timers, repaints, message boxes, the settings file and the port list.
#pragma once

#include <time.h>

#include <memory>

#include "platform/Platform.h"
#include "platform/SettingsStore.h"
#include "platform/linux/AlsaSound.h"
#include "platform/linux/QtPortList.h"
#include "platform/linux/SerialPort.h"
#include "platform/linux/ThreadPriority.h"

namespace ostrel::platform {

class LinuxPlatform : public Platform {
public:
    // Must be constructed on the main thread, whose priority it will change.
    // `applicationName` names the settings file and captions message boxes.
    LinuxPlatform(std::string applicationName, std::unique_ptr<SettingsStore> settings);
    ~LinuxPlatform() override;

    PortHandle openPort(const std::string& portName) override;
    bool setDtr(PortHandle port, bool asserted) override { return linux_serial::setDtrLine(port, asserted); }
    void closePort(PortHandle port) override;
    UtcSample readUtcClock() override {
        timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        return {now.tv_sec, static_cast<std::int32_t>(now.tv_nsec)};
    }
    void setTimer(Dialog& window, unsigned id, std::chrono::milliseconds interval) override;
    void killTimer(Dialog& window, unsigned id) override;
    void setThreadPriority(ThreadPriority priority) override { priority_.set(priority); }
    void forceRepaint(QWidget& widget) override;
    void messageBox(QWidget& owner, const std::string& text) override;
    void playTick() override;
    void beep(unsigned frequencyHz, std::chrono::milliseconds duration) override;
    bool launchHelp(const std::string& helpFile, unsigned topic) override;
    SettingsStore& settings() override { return *settings_; }
    PortList& portList() override { return portList_; }

private:
    std::string applicationName_;
    std::unique_ptr<SettingsStore> settings_;
    linux_priority::MainThreadPriority priority_;
    linux_sound::AlsaSound sound_;
    linux_ports::QtPortList portList_;
};

}  // namespace ostrel::platform
