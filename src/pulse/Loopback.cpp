// The loopback's inputs, its window and which line can drive which input.
#include "pulse/Loopback.h"

#include <charconv>

namespace ostrel::pulse {

// Turns the loopback setting into its words and into the input to read, checks the typed echo
// window, and judges whether the pulse line suits the input. The functions share no state.
// echoInputOf separates "no loopback" from a real input, and loopbackProblem starts from its
// answer. A setting passes only when a port is named and the pulsed line, or both lines together,
// can drive the chosen input.
const char* loopbackName(Loopback loopback) {
    switch (loopback) {
        case Loopback::None:
            return "none";
        case Loopback::Dcd:
            return "DCD";
        case Loopback::Dsr:
            return "DSR";
        case Loopback::Cts:
            return "CTS";
        case Loopback::Ri:
            return "RI";
    }
    return "none";
}

std::optional<os::EchoInput> echoInputOf(Loopback loopback) {
    switch (loopback) {
        case Loopback::None:
            return std::nullopt;
        case Loopback::Dcd:
            return os::EchoInput::Dcd;
        case Loopback::Dsr:
            return os::EchoInput::Dsr;
        case Loopback::Cts:
            return os::EchoInput::Cts;
        case Loopback::Ri:
            return os::EchoInput::Ri;
    }
    // Reached only by a value outside the enumerators, which then counts as no loopback.
    return std::nullopt;
}

const char* echoInputName(os::EchoInput input) {
    switch (input) {
        case os::EchoInput::Dcd:
            return "DCD";
        case os::EchoInput::Dsr:
            return "DSR";
        case os::EchoInput::Cts:
            return "CTS";
        case os::EchoInput::Ri:
            return "RI";
    }
    return "DCD";
}

// Refuses anything but one complete number: "20ms" stops at the "m", so stop != end, and a number
// too wide for int comes back as an error. 0 passes, because it stands for the port's default
// window.
std::optional<std::chrono::milliseconds> parseEchoWindow(const std::string& text) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end || value < 0 || value > kMaxEchoWindow.count())
        return std::nullopt;
    return std::chrono::milliseconds{value};
}

std::string echoWindowWords() {
    return "a whole number of ms from 0 to " + std::to_string(kMaxEchoWindow.count()) +
           " (0: " + std::to_string(kBoardEchoWindow.count()) + " for a UART on the board, " +
           std::to_string(kAdapterEchoWindow.count()) + " for any other port)";
}

std::optional<std::string> loopbackProblem(Loopback loopback, os::ModemLines lines, bool portNamed) {
    const std::optional<os::EchoInput> input = echoInputOf(loopback);
    // Tested before the port, so a run without a loopback never needs one.
    if (!input)
        return std::nullopt;
    if (!portNamed)
        return std::string("A loopback on ") + loopbackName(loopback) + " needs a port to pulse and read back.";
    const bool dtrInput = *input == os::EchoInput::Dcd || *input == os::EchoInput::Dsr;
    // Both sides being equal means a match: DTR with DSR is true == true, RTS with CTS is false ==
    // false. DTR with CTS is true == false and falls through to the sentence below.
    if (lines == os::ModemLines::DtrAndRts || (lines == os::ModemLines::Dtr) == dtrInput)
        return std::nullopt;
    return std::string("A loopback on ") + loopbackName(loopback) + " cannot echo a pulse on " +
           (lines == os::ModemLines::Dtr ? "DTR: DTR drives DCD or DSR" : "RTS: RTS drives CTS or RI") +
           "; choose one of those, or the line both.";
}

const char* echoMethodWords(os::EchoMethod method) {
    return method == os::EchoMethod::PpsLineDiscipline ? "by the kernel"
                                                       : "by the modem-line wait at the wake-up, coarser";
}

}  // namespace ostrel::pulse
