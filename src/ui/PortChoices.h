// What the port field's drop-down offers for the machine's serial ports.
#pragma once

#include <vector>

#include "dialog/DropDownEdit.h"
#include "os/PortList.h"

namespace ostrel::ui {

// The list's note when the machine has no serial port.
inline constexpr const char* kNoSerialPorts = "No serial ports found";

// For each port, in the given order: its kernel name, labelled with the
// adapter's description, manufacturer and serial number, as far as known
// ("ttyUSB0 — FT232R USB UART, FTDI, A50285BI"); then, where there is one, its
// stable /dev/serial/by-id path, which survives replugging, labelled with the
// kernel name. Picking an entry puts in the name or path alone.
std::vector<dialog::Choice> portChoices(const std::vector<os::SerialPortEntry>& ports);

}  // namespace ostrel::ui
