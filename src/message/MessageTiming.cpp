// The time message's duration on the line, and whether it fits between two pulses.
#include "message/MessageTiming.h"

#include <charconv>

#include "message/MessageFormat.h"
#include "os/UtcSample.h"
#include "text/DurationText.h"

namespace ostrel::message {
namespace {

// Works out how long a message occupies the line, refuses a plan whose message would start within
// the pulse or run into the next pulse's guard, and puts delays and plans into words. Line times
// are rounded up here, so that a message is not taken for shorter than it is: 10 divided by 4
// gives 13 / 4 = 3. This holds for a value of zero or more and a positive divisor.
std::int64_t ceilDivide(std::int64_t value, std::int64_t divisor) { return (value + divisor - 1) / divisor; }

// "100 ms", "110.5 ms": to a tenth where it is not whole, rounded the way that keeps a refusal true.
std::string ms(std::chrono::nanoseconds duration, text::Rounding rounding = text::Rounding::Nearest) {
    const bool whole = duration.count() % 1'000'000 == 0;
    return text::millisecondsText(duration.count(), whole ? 0 : 1, rounding);
}

}  // namespace

std::chrono::nanoseconds characterTime(std::uint32_t baud) { return transmitTime(1, baud); }

std::chrono::nanoseconds transmitTime(std::size_t bytes, std::uint32_t baud) {
    if (baud == 0)
        return std::chrono::nanoseconds::max();
    // Widened to 64 bits and multiplied before the division, so only the last step rounds: a
    // single bit at 9600 Bd would come to 104167 ns.
    const std::int64_t bits = static_cast<std::int64_t>(bytes) * kBitsPerCharacter;
    return std::chrono::nanoseconds{ceilDivide(bits * os::UtcSample::kNanosecondsPerSecond, baud)};
}

std::optional<std::string> messageTimingProblem(const MessageTiming& timing) {
    // A delay equal to the width passes.
    if (timing.delay < timing.pulseWidth)
        return "The time message's delay of " + ms(timing.delay) + " ends before the pulse's width of " +
               ms(timing.pulseWidth) + ", and the message is written after the pulse: choose a delay of at least " +
               ms(timing.pulseWidth) + ".";
    const std::chrono::nanoseconds transmit = transmitTime(timing.bytes, timing.baud);
    const std::chrono::nanoseconds end = timing.delay + transmit;
    // With a period of 1000 ms and 10 ms of quiet the limit is 990 ms; a message ending exactly
    // there still fits.
    const std::chrono::nanoseconds limit = timing.period - timing.quietBeforePulse;
    if (end <= limit)
        return std::nullopt;
    // The end is rounded up and the limit down, so a narrow miss doesn't show two equal times:
    // 990.04 ms against 990 ms reads as 990.1 and 990.
    return "The time message's " + std::to_string(timing.bytes) + " bytes take " + ms(transmit) + " at " +
           std::to_string(timing.baud) + " Bd: begun " + ms(timing.delay) + " after the pulse they would end at " +
           ms(end, text::Rounding::Up) + ", not before the next pulse's guard at " + ms(limit, text::Rounding::Down) +
           "; choose a shorter delay, a higher speed or fewer sentences.";
}

std::optional<std::chrono::milliseconds> parseMessageDelay(std::string_view text) {
    if (text.ends_with("ms") || text.ends_with("MS") || text.ends_with("Ms") || text.ends_with("mS"))
        text.remove_suffix(2);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Refuses "ms" alone, "100 ms" for its space and "1.5ms" for its point; 0 and the maximum are
    // both accepted.
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value < 0 ||
        value > kMaxMessageDelay.count())
        return std::nullopt;
    return std::chrono::milliseconds{value};
}

std::string messageDelayName(std::chrono::milliseconds delay) { return std::to_string(delay.count()) + "ms"; }

std::string timeMessageWords(Sentences sentences, std::uint32_t baud, std::chrono::milliseconds delay) {
    if (sentences == Sentences::None)
        return {};
    std::string words = sentencesName(sentences);
    // Only letters change, so "zda+rmc" becomes "ZDA+RMC" with its plus sign kept.
    for (char& c : words)
        c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    return words + " at " + std::to_string(baud) + " Bd, +" + ms(delay);
}

std::string messageDelayWords() {
    return "a whole number of ms from 0 to " + std::to_string(kMaxMessageDelay.count()) + " (100ms)";
}

}  // namespace ostrel::message
