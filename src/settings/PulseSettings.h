// The settings of a pulse run, section "Initial" of the settings file: each key
// once, with its type and default, read and written here and nowhere else.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "message/MessageFormat.h"
#include "message/MessageTiming.h"
#include "pulse/Loopback.h"
#include "pulse/PulseSchedule.h"
#include "pulse/PulseShape.h"

namespace ostrel::settings {

class SettingsStore;

// The section's values. A switch is a 32-bit value, 0 for off and any other
// value for on, kept as read so that saving writes back what was there.
struct PulseSettings {
    std::string port;
    std::int32_t pps = 0;         // "1PPS"
    std::int32_t tick = 0;        // "Tick"
    std::int32_t beep = 0;        // "Click"
    std::int32_t preTrigger = 0;  // "PreTick"
    std::int32_t logPulses = 0;   // "LogPulses": append every pulse to the day's CSV log
    std::int32_t compensate = 0;  // "Compensate": enter the DTR call early by the port's own delay
    pulse::PulseShape shape{};    // "PulseWidth", "PulseLine", "PulseRest", see valueKeys()
    // "HoldUnsynchronized": no pulse while the kernel does not trust its clock.
    std::int32_t holdUnsynchronized = 0;
    // "Period", "Offset", "TimeScale", "HoldAboveErrorMs", see valueKeys(); its
    // hold is the switch above, not its own holdUnsynchronized.
    pulse::PulseSchedule schedule{};
    // The time message after each whole second's pulse: "TimeMessage", "Talker"
    // and "Position", its speed "Baud" and "MessageDelay", see valueKeys().
    message::MessageFormat timeMessage{};
    std::uint32_t baud = message::kDefaultBaud;
    std::chrono::milliseconds messageDelay = message::kDefaultMessageDelay;
    // "Loopback": the input the pulse line is wired back to, read for each edge's echo.
    pulse::Loopback loopback = pulse::Loopback::None;
    // "EchoWindowMs": how long after a call its echo may come; 0: from the port's kind.
    std::chrono::milliseconds echoWindow{0};

    bool operator==(const PulseSettings&) const = default;
};

inline constexpr const char* kPulseSection = "Initial";
inline constexpr const char* kPortKey = "Port";

// One switch of the section, the one description that the settings file, the
// command line and the headless run's options are made from. `windowDefault`:
// what the window starts with when the key is missing. `headlessDefault`: what
// the headless run takes then; the headless rule is that a missing key counts as
// off, save for a switch that has no command-line option of its own
// (Compensate), which keeps the window's default. The headless run only ever
// reads the file. `option` is the command line's name for the switch ("pps":
// --pps and --no-pps), or null for none; `onHelp` and `offHelp` say what each
// form does.
struct SwitchKey {
    const char* name;
    std::int32_t PulseSettings::*field;
    std::int32_t windowDefault;
    std::int32_t headlessDefault;
    const char* option;
    const char* onHelp;
    const char* offHelp;
    // A key newer than the section's first ones: written only once it is stored
    // or its value differs from the window's default, so that saving does not
    // grow a file that never had it.
    bool writtenOnceChosen = false;
};

// In the order they are read and written, after "Port". The names differ from
// the captions in two places: Beep is "Click", Pre-trig is "PreTick".
std::span<const SwitchKey> switchKeys();

// The one reading of a switch's stored text, for both faces: a whole number
// that fits 32 bits (0 is off, any other on; "4294967295" reads as -1, as
// SettingsStore writes it), or a word in any case: true, yes and on for 1,
// false, no and off for 0. Nothing for any other text.
std::optional<std::int32_t> parseSwitch(const std::string& text);

// What parseSwitch takes, for the user.
std::string switchWords();

// `values` with each switch as 0 or 1, as a face takes it: any non-zero is on.
PulseSettings switchesOnOrOff(PulseSettings values);

// A whole-number key's range, as its parser takes it, for a face that offers a
// number field: [minimum, maximum].
struct ValueRange {
    std::int64_t minimum = 0;
    std::int64_t maximum = 0;
};

// One value setting of the section, the one description that the settings file,
// the command line, the headless run and the window's fields are made from, as
// SwitchKey is for a switch. Its default is PulseSettings{}'s, for the window
// and the headless run alike: today's pulse, an instant on DTR resting asserted
// at each UTC second; under the headless rule a missing key counts as that
// default, as a missing switch counts as off.
struct ValueKey {
    // The file's key ("PulseWidth"), the command line's option ("width" for
    // --width) and the name of the option's value in the help ("ms").
    const char* name;
    const char* option;
    const char* valueName;
    // Takes `text`, as the file or the command line gives it, into its field of
    // `values`. @return false when the text is not one of the key's values
    // (`accepted` says which are): a word not listed, or a width past
    // kMaxPulseWidth. Whether the value fits the other settings (a width with
    // Pre-trig) is the run's door's to judge at Start, so that a value the user
    // chose is never lost for the sake of another.
    bool (*read)(const std::string& text, PulseSettings& values);
    // The file's text for `values`' value of this key.
    std::string (*write)(const PulseSettings& values);
    // The values the key takes, for the user of the file: "a whole number of ms
    // from 0 to 900", "DTR, RTS or DTR+RTS".
    std::string (*accepted)();
    // The same for the user of the command line, "dtr, rts or both"; null when
    // it is `accepted`.
    std::string (*optionAccepted)();
    // The option's line in --help.
    std::string (*help)();
    // For a whole number: the range `read` takes; none for a value of another kind.
    std::optional<ValueRange> range;
    // For a closed list: each value's text in the file, in the order a face
    // offers them; null for an open value.
    std::vector<std::string> (*choices)();
    // The value that the option's "--no-" form stands for, as the command line
    // gives it ("none": --no-loopback is --loopback none), as a switch has
    // --no-pps; null for a key without that form.
    const char* noValue = nullptr;
};

// In the order they are read and written, after the switches, and offered on
// the command line.
std::span<const ValueKey> valueKeys();

// The row of file key `name`; null when there is none.
const ValueKey* valueKeyNamed(std::string_view name);

// What the user of the command line is told that `key` takes.
std::string optionWords(const ValueKey& key);

// The port the window starts with ("COM4"), and the headless run's: none.
inline constexpr const char* kWindowDefaultPort = "COM4";
inline constexpr const char* kHeadlessDefaultPort = "";

PulseSettings windowDefaults();
PulseSettings headlessDefaults();

// Each key from `store`, or from `fallback` where it is missing; a switch
// that parseSwitch cannot read is off, in both faces, and a value key that its
// row cannot read is its default (`fallback`'s). `unreadableShape`, when given,
// receives each stored value that could not be used, as "PulseWidth=abc", the
// switches' in the order of switchKeys(), then the values' in that of valueKeys().
PulseSettings readPulseSettings(const SettingsStore& store, const PulseSettings& fallback,
                                std::vector<std::string>* unreadableShape = nullptr);

// "The saved setting PulseWidth=abc cannot be used (a whole number of ms from 0
// to 900): 0 is used in its place until another is chosen; the file keeps it as
// it is." for each of
// `unreadable` (as readPulseSettings gives them), one line each; empty for none.
std::string unreadableShapeText(const std::vector<std::string>& unreadable);

// Writes every key into `store`; the caller commits. A switch is written only
// when it is on where the stored one is off or the other way round, so that
// "true" or "5" stays as the user wrote it. The shape's keys are left out while
// the shape is the default and none of them is stored yet, so that a file that
// never had a shape keeps none. A stored value that could not be read is kept as
// it is while the value in its place is still the one it read as (off, or the default).
void writePulseSettings(SettingsStore& store, const PulseSettings& values);

}  // namespace ostrel::settings
