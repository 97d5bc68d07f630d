// The operating-system services that the window and the pulse engine call,
// gathered behind one interface so that tests can replace every one of them.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/EngineServices.h"
#include "platform/PortHandle.h"
#include "platform/PulseLog.h"
#include "platform/SerialLine.h"
#include "platform/UtcSample.h"

class QWidget;

namespace ostrel::platform {

class Dialog;
class PortList;
class SettingsStore;

class Platform {
public:
    virtual ~Platform() = default;

    // Opens the serial device that `portName` names, exclusively, for reading
    // and writing. @return the open handle, or INVALID_HANDLE_VALUE and the errno
    // that says why: EBUSY when another opener holds it, ENOTTY when it is not a
    // serial port, or what the system reported.
    virtual PortOpenResult openPort(const std::string& portName) = 0;

    // The device that `portName` names, for telling the user which one failed.
    virtual std::string devicePathForPort(const std::string& portName) const = 0;

    // Drives DTR: asserted (true) or de-asserted (false); no other line moves.
    // @return 0 when the line follows, else the errno of the refusal.
    virtual int setDtr(PortHandle port, bool asserted) = 0;

    // Releases the device; the result is not checked.
    virtual void closePort(PortHandle port) = 0;

    // One sample of the UTC system clock at full resolution.
    virtual UtcSample readUtcClock() = 0;

    // Arms timer `id` on `window`; setting the same id again replaces it.
    virtual void setTimer(Dialog& window, unsigned id, std::chrono::milliseconds interval) = 0;
    virtual void killTimer(Dialog& window, unsigned id) = 0;

    // Modal, OK only, no icon, owned by `owner`, captioned with the application name.
    virtual void messageBox(QWidget& owner, const std::string& text) = 0;

    // What the pulse engine runs on: its clock, serial line, sound, priority and the kernel's clock state.
    virtual EngineServices engineServices() = 0;

    // Asks the help viewer for `topic` of `helpFile`.
    // @return false when the viewer cannot be started or cannot open the file.
    virtual bool launchHelp(const std::string& helpFile, unsigned topic) = 0;

    // The pulse log in the user's state folder; each file starts with `headerLine`.
    virtual std::unique_ptr<PulseLog> createPulseLog(const std::string& headerLine) = 0;

    // The per-user settings of the application.
    virtual SettingsStore& settings() = 0;

    // The machine's serial ports, for the port field's drop-down.
    virtual PortList& portList() = 0;
};

}  // namespace ostrel::platform
