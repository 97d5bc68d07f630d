// The time message's time on the line, the refusal of one that would run into
// the next pulse, and the lateness of its write.
#include <gtest/gtest.h>

#include "message/MessageTiming.h"
#include "message/SpeedRefusal.h"
#include "message/TimeSentences.h"

namespace ostrel::message {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

// A character is its eight data bits with a start and a stop bit. The rounding up is done once, on
// the whole message: 78 bytes at 9600 Bd are exactly 81'250'000 ns, where 78 rounded characters
// would be 81'250'026.
TEST(MessageTiming, TenBitsACharacter) {
    struct Case {
        std::uint32_t baud;
        std::size_t bytes;
        std::int64_t ns;
    } const cases[] = {
        {4800, 1, 2'083'334},         // 10 / 4800 s, rounded up
        {9600, 1, 1'041'667},         //
        {115200, 1, 86'806},          //
        {9600, 78, 81'250'000},       // ZDA and RMC without a position: 38 + 40 bytes
        {4800, 1000, 2'083'333'334},  // long enough to pass a second
    };
    for (const Case& c : cases)
        EXPECT_EQ(transmitTime(c.bytes, c.baud).count(), c.ns) << c.baud << " Bd, " << c.bytes << " bytes";
    EXPECT_EQ(characterTime(19200), transmitTime(1, 19200));
    // The size is known before any message is made, so a plan can be checked before the run.
    EXPECT_EQ(timeMessageBytes({Sentences::ZdaAndRmc}), 78u);
}

// `timing` is filled in by position: period, pulse width, delay, speed, bytes, and the guard kept
// free before the next pulse. `problem` is the whole refusal, word for word.
struct PlanCase {
    const char* name;
    MessageTiming timing;
    const char* problem;  // nullptr: accepted
};

// Two rules are tested. The delay must not end before the pulse does: 100 ms is refused for a 200
// ms width, 200 ms is accepted. And delay plus time on the line must end before the period less
// the guard.
TEST(MessageTiming, EndsBeforeTheNextPulsesGuard) {
    const std::size_t both = timeMessageBytes({Sentences::ZdaAndRmc});  // 78 bytes, 81.25 ms at 9600 Bd
    // The sums use exact times and only the text rounds them: 911 + 81.25 = 992.25 ms is shown as
    // 992.3, past the guard at 990. With a 60 ms guard a 250 ms period leaves 190 ms: 100 + 81.25
    // fits, 120 + 81.25 does not.
    const PlanCase cases[] = {
        {"the defaults",
         {std::chrono::seconds{1}, nanoseconds{0}, milliseconds{100}, 9600, both, milliseconds{10}},
         nullptr},
        // 900 + 81.25 = 981.25 ms is before 1000 - 10.
        {"late in the second",
         {std::chrono::seconds{1}, nanoseconds{0}, milliseconds{900}, 9600, both, milliseconds{10}},
         nullptr},
        {"just too late",
         {std::chrono::seconds{1}, nanoseconds{0}, milliseconds{911}, 9600, both, milliseconds{10}},
         "The time message's 78 bytes take 81.3 ms at 9600 Bd: begun 911 ms after the pulse they would end at "
         "992.3 ms, not before the next pulse's guard at 990 ms; choose a shorter delay, a higher speed or fewer "
         "sentences."},
        // 4800 Bd doubles it: 162.5 ms after 100 ms passes a 250 ms period's guard at 240 ms.
        {"a quarter second at 4800 Bd",
         {milliseconds{250}, nanoseconds{0}, milliseconds{100}, 4800, both, milliseconds{10}},
         "The time message's 78 bytes take 162.5 ms at 4800 Bd: begun 100 ms after the pulse they would end at "
         "262.5 ms, not before the next pulse's guard at 240 ms; choose a shorter delay, a higher speed or fewer "
         "sentences."},
        {"a quarter second at 9600 Bd",
         {milliseconds{250}, nanoseconds{0}, milliseconds{100}, 9600, both, milliseconds{10}},
         nullptr},
        // The pre-trigger's 50 ms before the next pulse counts too.
        {"before the pre-trigger",
         {milliseconds{250}, nanoseconds{0}, milliseconds{100}, 9600, both, milliseconds{60}},
         nullptr},
        {"into the pre-trigger",
         {milliseconds{250}, nanoseconds{0}, milliseconds{120}, 9600, both, milliseconds{60}},
         "The time message's 78 bytes take 81.3 ms at 9600 Bd: begun 120 ms after the pulse they would end at "
         "201.3 ms, not before the next pulse's guard at 190 ms; choose a shorter delay, a higher speed or fewer "
         "sentences."},
        {"delay within the pulse",
         {std::chrono::seconds{1}, milliseconds{200}, milliseconds{100}, 9600, both, milliseconds{10}},
         "The time message's delay of 100 ms ends before the pulse's width of 200 ms, and the message is written "
         "after the pulse: choose a delay of at least 200 ms."},
        {"delay at the pulse's end",
         {std::chrono::seconds{1}, milliseconds{200}, milliseconds{200}, 9600, both, milliseconds{10}},
         nullptr},
        {"a minute's period leaves room",
         {std::chrono::minutes{1}, nanoseconds{0}, milliseconds{30'000}, 4800, both, milliseconds{10}},
         nullptr},
    };
    for (const PlanCase& c : cases) {
        const std::optional<std::string> problem = messageTimingProblem(c.timing);
        // A null pointer must not reach the comparison with a string, so accepted cases are
        // checked on their own.
        if (c.problem == nullptr)
            EXPECT_EQ(problem, std::nullopt) << c.name;
        else
            EXPECT_EQ(problem.value_or("(accepted)"), c.problem) << c.name;
    }
}

TEST(MessageTiming, AimAndLateness) {
    EXPECT_EQ(messageAimNs(5'000'000'000, milliseconds{100}), 5'100'000'000);
    // A character time at 9600 Bd is 1'041'667 ns: up to it the write is on time.
    EXPECT_FALSE(missedDelay(1'041'667, 9600));
    // One nanosecond more than a character is late; exactly one character is not.
    EXPECT_TRUE(missedDelay(1'041'668, 9600));
    // A write before its aim is never late.
    EXPECT_FALSE(missedDelay(-5, 9600));
    // The limit shrinks with the speed: a character at 115200 Bd is 86'806 ns, so 100 µs is late
    // here, though it would be on time at 9600 Bd.
    EXPECT_TRUE(missedDelay(100'000, 115200));
}

TEST(MessageTiming, Words) {
    EXPECT_EQ(timeMessageWords(Sentences::ZdaAndRmc, 9600, milliseconds{100}), "ZDA+RMC at 9600 Bd, +100 ms");
    EXPECT_EQ(timeMessageWords(Sentences::Rmc, 4800, milliseconds{0}), "RMC at 4800 Bd, +0 ms");
    EXPECT_EQ(timeMessageWords(Sentences::None, 9600, milliseconds{100}), "");
    // The name a delay is given must read back as the same delay, at both ends of the range too.
    for (const milliseconds delay : {milliseconds{0}, milliseconds{100}, kMaxMessageDelay})
        EXPECT_EQ(parseMessageDelay(messageDelayName(delay)), delay);
    // A number without a unit is taken as milliseconds.
    EXPECT_EQ(parseMessageDelay("250"), milliseconds{250});
    // Refused are a missing number, a sign, a value above the limit, a fraction, a space before
    // the unit and any unit but ms.
    for (const char* refused : {"", "ms", "-1ms", "59001ms", "1.5ms", "100 ms", "1s"})
        EXPECT_EQ(parseMessageDelay(refused), std::nullopt) << refused;
}

// The error is looked at first: with EINVAL the speed read back is 0 as well, but the text gives
// the error. Without an error, 0 stands for a speed that is not a standard one, and any other
// value that differs from the one asked for is named.
TEST(SpeedRefusal, OneSentenceForEachWayAPortRefuses) {
    struct Case {
        os::SpeedResult result;
        std::optional<std::string> refusal;
    } const cases[] = {
        {{0, 115200}, std::nullopt},
        {{EINVAL, 0},
         "The port /dev/ttyUSB0 refused 115200 Bd (Invalid argument); choose another speed for the time message."},
        {{0, 57600},
         "The port /dev/ttyUSB0 was set to 115200 Bd but reads back 57600 Bd; choose another speed for the time "
         "message."},
        {{0, 0},
         "The port /dev/ttyUSB0 was set to 115200 Bd but reads back a speed that is not a standard one; choose "
         "another speed for the time message."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(speedRefusal("/dev/ttyUSB0", 115200, c.result), c.refusal)
            << c.result.error << " " << c.result.readBack;
}

}  // namespace
}  // namespace ostrel::message
