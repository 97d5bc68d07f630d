// The operating-system services that the dialog and the scheduler call,
// gathered behind one interface so that tests can replace every one of them.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/PortHandle.h"
#include "platform/UtcSample.h"

class QWidget;

namespace ostrel::platform {

class Dialog;
class PortList;
class SettingsStore;

enum class ThreadPriority { Normal, TimeCritical };

class Platform {
public:
    virtual ~Platform() = default;

    // Opens the serial device that `portName` names, exclusively, for reading
    // and writing. @return the open handle, or INVALID_HANDLE_VALUE when the
    // device cannot be opened or is not a terminal.
    virtual PortHandle openPort(const std::string& portName) = 0;

    // Drives DTR: asserted (true) or de-asserted (false); no other line moves.
    // @return true when the line follows.
    virtual bool setDtr(PortHandle port, bool asserted) = 0;

    // Releases the device; the result is not checked.
    virtual void closePort(PortHandle port) = 0;

    // One sample of the UTC system clock at full resolution.
    virtual UtcSample readUtcClock() = 0;

    // Arms timer `id` on `window`; setting the same id again replaces it.
    virtual void setTimer(Dialog& window, unsigned id, std::chrono::milliseconds interval) = 0;
    virtual void killTimer(Dialog& window, unsigned id) = 0;

    // Priority of the main thread (the one that runs the window). Failures are silent.
    virtual void setThreadPriority(ThreadPriority priority) = 0;

    // Paints `widget` before returning, although the event loop is not running.
    virtual void forceRepaint(QWidget& widget) = 0;

    // Modal, OK only, no icon, owned by `owner`, captioned with the application name.
    virtual void messageBox(QWidget& owner, const std::string& text) = 0;

    // Starts the tick sound and returns at once; it plays on its own.
    virtual void playTick() = 0;

    // Plays a tone and returns when it has ended.
    virtual void beep(unsigned frequencyHz, std::chrono::milliseconds duration) = 0;

    // Asks the help viewer for `topic` of `helpFile`.
    // @return false when the viewer cannot be started or cannot open the file.
    virtual bool launchHelp(const std::string& helpFile, unsigned topic) = 0;

    // The per-user settings of the application.
    virtual SettingsStore& settings() = 0;

    // The machine's serial ports, for the port field's drop-down.
    virtual PortList& portList() = 0;
};

}  // namespace ostrel::platform
