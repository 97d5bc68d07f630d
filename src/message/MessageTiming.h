// When the time message leaves and how long it takes: its bytes at the
// port's speed (8N1), the check that it ends before the next pulse's guard,
// and the aim of its write.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "message/MessageFormat.h"

namespace ostrel::message {

// 8N1: a start bit, eight data bits and a stop bit a character.
inline constexpr int kBitsPerCharacter = 10;
// After the pulse's target, when the first character's start bit leaves.
inline constexpr std::chrono::milliseconds kDefaultMessageDelay{100};
inline constexpr std::chrono::milliseconds kMaxMessageDelay{59'000};

// One character on the line at `baud`: 10 bits, 1'041'667 ns at 9600 Bd (rounded up).
std::chrono::nanoseconds characterTime(std::uint32_t baud);
// `bytes` characters back to back at `baud`.
std::chrono::nanoseconds transmitTime(std::size_t bytes, std::uint32_t baud);

struct MessageTiming {
    std::chrono::nanoseconds period{std::chrono::seconds{1}};  // between one pulse and the next
    std::chrono::nanoseconds pulseWidth{0};                    // the message follows the pulse's trailing call
    std::chrono::nanoseconds delay{kDefaultMessageDelay};      // after the target
    std::uint32_t baud = 9600;
    std::size_t bytes = 0;  // the whole message (timeMessageBytes)
    // How long before the next pulse's target its thread wakes (the engine's
    // longest guard), with the pre-trigger's lead when a pre-trigger leaves first.
    std::chrono::nanoseconds quietBeforePulse{std::chrono::milliseconds{10}};
};

// Why a message cannot be sent so, as one sentence with its fix: a delay
// shorter than the pulse, or a message that would not end before the next
// pulse's guard. Nothing when it can.
std::optional<std::string> messageTimingProblem(const MessageTiming& timing);

// The instant, in ns since the epoch, at which the message's write is aimed.
inline std::int64_t messageAimNs(std::int64_t targetNs, std::chrono::nanoseconds delay) {
    return targetNs + delay.count();
}

// A write that began more than a character time after its aim missed its delay.
inline bool missedDelay(std::int64_t startMinusAimNs, std::uint32_t baud) {
    return startMinusAimNs > characterTime(baud).count();
}

// The delay's words: whole milliseconds, "100ms" or "100", 0 to kMaxMessageDelay.
std::optional<std::chrono::milliseconds> parseMessageDelay(std::string_view text);
std::string messageDelayName(std::chrono::milliseconds delay);
// What the grid and the headless lines say of it: "ZDA+RMC at 9600 Bd, +100 ms"; empty for none.
std::string timeMessageWords(Sentences sentences, std::uint32_t baud, std::chrono::milliseconds delay);
// "a whole number of ms from 0 to 59000 (100ms)".
std::string messageDelayWords();

}  // namespace ostrel::message
