// The loopback a run reads its own edges back through: which input the pulse
// line is wired to, and how long after a call its echo may come.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "os/LineEcho.h"
#include "os/SerialLine.h"

namespace ostrel::pulse {

enum class Loopback : std::uint8_t { None, Dcd, Dsr, Cts, Ri };

// "none", "DCD", "DSR", "CTS", "RI".
const char* loopbackName(Loopback loopback);
// The input read; none for Loopback::None.
std::optional<os::EchoInput> echoInputOf(Loopback loopback);
// "DCD" for the input.
const char* echoInputName(os::EchoInput input);

// The echo window's largest value; 0 is "from the port's kind".
inline constexpr std::chrono::milliseconds kMaxEchoWindow{500};
// The window for a UART on the board, and for any other port (a USB adapter acts
// on a control transfer, up to a few frames of the bus later).
inline constexpr std::chrono::milliseconds kBoardEchoWindow{2};
inline constexpr std::chrono::milliseconds kAdapterEchoWindow{20};
std::optional<std::chrono::milliseconds> parseEchoWindow(const std::string& text);
std::string echoWindowWords();  // "a whole number of ms from 0 to 500 (0: from the port's kind)"

// Why `loopback` cannot read the pulse of `lines` back, as one sentence; none when
// it can (DTR drives DCD or DSR, RTS drives CTS or RI, both lines any), or when
// there is no loopback. `portNamed`: a loopback needs a port.
std::optional<std::string> loopbackProblem(Loopback loopback, os::ModemLines lines, bool portNamed);

// The words of a method: "by the kernel", "by the modem-line wait at the wake-up, coarser".
const char* echoMethodWords(os::EchoMethod method);

}  // namespace ostrel::pulse
