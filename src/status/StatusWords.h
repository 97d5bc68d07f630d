// The words that more than one status text says, typed once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ostrel::status {

// The clock's warning, in the status lines, the light's reasons and the headless output.
inline constexpr const char* kClockUnsynchronized = "clock not synchronized: pulses follow an unsynchronized clock";
// The same while the run holds its pulses for it: none follows the clock.
inline constexpr const char* kClockHolding = "holding: the clock is not synchronized";
// The grid's short form of the same.
inline constexpr const char* kClockNotSynchronized = "not synchronized";

// "real-time priority: refused, pulses less exact": the topic, then the state.
inline constexpr const char* kPriorityTopic = "real-time priority: ";
inline constexpr const char* kPriorityGranted = "granted";
inline constexpr const char* kPriorityRefused = "refused, pulses less exact";

// A run without a port: what it still does.
inline constexpr const char* kTickAndBeepOnly = "tick and beep only";

// `parts` with `separator` between them.
std::string joinedText(const std::vector<std::string>& parts, const std::string& separator);

// "1 pulse", "3 pulses".
std::string countText(std::uint64_t count, const std::string& singular, const std::string& plural);

}  // namespace ostrel::status
