// Start as both faces ask for it, and how it went: the start time judged, the
// door asked, the named port opened and its failure worded, the start instant
// found and the run begun. The faces only show the outcome.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "pulse/StartTime.h"
#include "run/PortOpening.h"
#include "settings/PulseSettings.h"

namespace ostrel::run {

struct StartRequest {
    // The saved settings with the face's choices over them.
    settings::PulseSettings chosen;
    // An armed start, as asked (a time of day is its next occurrence), and the
    // pulses the run ends after (0: none).
    std::optional<pulse::StartTime> startAt;
    std::uint64_t count = 0;
    // After a port that fails, the run goes on with tick and beep only (the
    // window); otherwise it ends there (the headless run).
    bool goOnWithoutPort = false;
};

// A port that failed at Start, with the words each face says it in.
struct PortRefusal {
    PortOpening opening;
    std::string device;  // the device the name stands for

    // "Unable to open com port: /dev/ttyS8: no such device.", in one line.
    std::string line() const { return portOpeningText(opening, device); }
    // "Unable to open com port. Enter a valid port…\n/dev/ttyS8: no such device.",
    // the message box's sentence, then the device and the reason.
    std::string message() const { return portOpeningMessage(opening, device); }
};

struct StartOutcome {
    // What kept the run from starting.
    enum class Stop : std::uint8_t {
        None,
        StartTime,  // the armed start is past, or beyond what can be counted
        Door,       // the door's, the kernel's or the port's refusal of the options
        Port,       // the named port failed and the run does not go on without it
    };
    Stop stopped = Stop::None;
    std::string refusal;  // the sentence, for StartTime and Door
    // The named port's failure, told while it happened; the run may have gone on.
    std::optional<PortRefusal> port;
    // No port named, or it did not open: 1 PPS and Pre-trig were turned off.
    bool lineOptionsOff = false;

    bool started() const { return stopped == Stop::None; }
};

// Told of a port's failure while the port is still held, so that no one else
// takes it meanwhile, and before the start instant is found.
using PortTeller = std::function<void(const PortRefusal& refusal)>;

}  // namespace ostrel::run
