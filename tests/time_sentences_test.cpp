// The time message's sentences, field by field, against sentences whose
// checksums were worked out apart from this code; which pulses get one and
// the second each names; the words of its settings.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "message/MessageFormat.h"
#include "message/MessageSecond.h"
#include "message/TimeSentences.h"
#include "pulse/PulseGrid.h"

namespace ostrel::message {
namespace {

// Typed as 64-bit so that a Unix second times this stays in 64-bit arithmetic: kNoonSeven * kNs is
// about 1.8e18, below the int64 limit of about 9.2e18.
constexpr std::int64_t kNs = 1'000'000'000;
// 2027-01-02 12:00:07 UTC, 2027-01-03 00:00:00, and the inserted leap second's
// 2016-12-31 23:59:59 with the midnight after it.
constexpr std::int64_t kNoonSeven = 1'798'891'207;
constexpr std::int64_t kMidnight = 1'798'934'400;
// Unix time has no count of its own for 23:59:60: this value and kAfterLeap differ by 1, with the
// leap second between them. That is why a NamedSecond carries a flag beside its count.
constexpr std::int64_t kBeforeLeap = 1'483'228'799;
constexpr std::int64_t kAfterLeap = 1'483'228'800;

// The checksum is the XOR of the characters between the $ and the *, so nmeaChecksum takes the
// bare body, without either mark.
TEST(NmeaChecksum, MatchesPublishedSentences) {
    // Two examples printed in receivers' manuals, checksums and all.
    EXPECT_EQ(nmeaChecksum("GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W"), "6A");
    // nmeaSentence gets the same kind of bare body and adds the $, the *, the two checksum digits
    // and the closing CR LF itself.
    EXPECT_EQ(nmeaSentence("GPZDA,201530.00,04,07,2002,00,00"), "$GPZDA,201530.00,04,07,2002,00,00*60\r\n");
    // Upper-case hex with a leading zero.
    EXPECT_EQ(nmeaChecksum("A"), "41");
    // Two equal characters cancel under XOR, 0x41 ^ 0x41 = 0, and a zero result must still be
    // written as two digits.
    EXPECT_EQ(nmeaChecksum("AA"), "00");
}

// `second` is a Unix second and its leap flag. `expected` is the whole sentence, line end
// included, so one wrong field shows both in its own place and in the checksum.
struct ZdaCase {
    const char* name;
    Talker talker;
    NamedSecond second;
    const char* expected;
};

TEST(ZdaSentence, EachField) {
    // The leap flag turns 59 into 60 and leaves the date alone: {kBeforeLeap, true} is 235960 on
    // 31,12,2016, while the next count, kAfterLeap, is already 000000 on 01,01,2017. The talker
    // letters are inside the checksummed part, so GN and GP give different checksums for the same
    // time.
    const ZdaCase cases[] = {
        {"noon", Talker::Gp, {kNoonSeven, false}, "$GPZDA,120007.00,02,01,2027,00,00*66\r\n"},
        {"midnight, GN", Talker::Gn, {kMidnight, false}, "$GNZDA,000000.00,03,01,2027,00,00*7D\r\n"},
        {"23:59:59 before the leap", Talker::Gp, {kBeforeLeap, false}, "$GPZDA,235959.00,31,12,2016,00,00*63\r\n"},
        {"the leap second keeps its day", Talker::Gp, {kBeforeLeap, true}, "$GPZDA,235960.00,31,12,2016,00,00*69\r\n"},
        {"the midnight after it", Talker::Gp, {kAfterLeap, false}, "$GPZDA,000000.00,01,01,2017,00,00*62\r\n"},
        // A leap flag on any other second changes nothing.
        {"leap flag at noon", Talker::Gp, {kNoonSeven, true}, "$GPZDA,120007.00,02,01,2027,00,00*66\r\n"},
    };
    for (const ZdaCase& c : cases)
        EXPECT_EQ(zdaSentence(c.talker, c.second), c.expected) << c.name;
}

// `trusted` decides two fields at once, the status after the time (A or V) and the mode at the end
// (A or N). `position` fills or empties place, speed and course together; the time and date are
// written in either case.
struct RmcCase {
    const char* name;
    Talker talker;
    NamedSecond second;
    bool trusted;
    std::optional<Position> position;
    const char* expected;
};

TEST(RmcSentence, EachField) {
    // Places are degrees followed by minutes to four decimals: 52.2053 is 52 degrees and 0.2053 *
    // 60 = 12.3180 minutes, so 5212.3180. Rounding comes before the split and the hemisphere
    // letter: 12.99999999 has 59.9999994 minutes, which must become 1300.0000 and not 1260.0000,
    // and a longitude of -0.00000001 rounds to zero and reads E, not W.
    const RmcCase cases[] = {
        {"no position: empty place, speed and course",
         Talker::Gp,
         {kNoonSeven, false},
         true,
         std::nullopt,
         "$GPRMC,120007.00,A,,,,,,,020127,,,A*67\r\n"},
        {"untrusted clock: V and N",
         Talker::Gp,
         {kNoonSeven, false},
         false,
         std::nullopt,
         "$GPRMC,120007.00,V,,,,,,,020127,,,N*7F\r\n"},
        {"north and east",
         Talker::Gp,
         {kNoonSeven, false},
         true,
         Position{52.2053, 0.1218},
         "$GPRMC,120007.00,A,5212.3180,N,00007.3080,E,0.0,0.0,020127,,,A*5E\r\n"},
        {"south and west in the leap second, GN",
         Talker::Gn,
         {kBeforeLeap, true},
         false,
         Position{-33.9, -70.65},
         "$GNRMC,235960.00,V,3354.0000,S,07039.0000,W,0.0,0.0,311216,,,N*56\r\n"},
        {"minutes rounding up carry into the degree, a hair south is the equator",
         Talker::Gp,
         {kAfterLeap, false},
         true,
         Position{12.99999999, -0.00000001},
         "$GPRMC,000000.00,A,1300.0000,N,00000.0000,E,0.0,0.0,010117,,,A*5A\r\n"},
        {"the ends of both ranges",
         Talker::Gp,
         {kNoonSeven, false},
         true,
         Position{90.0, -180.0},
         "$GPRMC,120007.00,A,9000.0000,N,18000.0000,W,0.0,0.0,020127,,,A*4E\r\n"},
        {"a position out of range is left out",
         Talker::Gp,
         {kNoonSeven, false},
         true,
         Position{90.5, 0.0},
         "$GPRMC,120007.00,A,,,,,,,020127,,,A*67\r\n"},
        {"a position that is not a number is left out",
         Talker::Gp,
         {kNoonSeven, false},
         true,
         Position{std::numeric_limits<double>::quiet_NaN(), 0.0},
         "$GPRMC,120007.00,A,,,,,,,020127,,,A*67\r\n"},
    };
    for (const RmcCase& c : cases)
        EXPECT_EQ(rmcSentence(c.talker, c.second, c.trusted, c.position), c.expected) << c.name;
}

TEST(TimeMessage, ZdaThenRmcAsChosen) {
    const NamedSecond noon{kNoonSeven, false};
    const std::string zda = "$GPZDA,120007.00,02,01,2027,00,00*66\r\n";
    const std::string rmc = "$GPRMC,120007.00,A,,,,,,,020127,,,A*67\r\n";
    // With no sentence chosen the message is an empty string, without even a line end.
    EXPECT_EQ(timeMessage({Sentences::None}, noon, true), "");
    EXPECT_EQ(timeMessage({Sentences::Zda}, noon, true), zda);
    EXPECT_EQ(timeMessage({Sentences::Rmc}, noon, true), rmc);
    EXPECT_EQ(timeMessage({Sentences::ZdaAndRmc}, noon, true), zda + rmc);
    // The length the timing is planned with is the one written, at any second and status.
    const MessageFormat placed{Sentences::ZdaAndRmc, Talker::Gn, Position{-33.9, -70.65}};
    // timeMessageBytes is given neither the second nor the trust, so the fields that depend on
    // them must keep one width. This compares it with a message for the leap second on an
    // untrusted clock, with a position filled in.
    EXPECT_EQ(timeMessageBytes(placed), timeMessage(placed, {kBeforeLeap, true}, false).size());
    // The same without a position: 38 bytes of ZDA and 40 of RMC, 78 in all. A position makes the
    // RMC longer, so the length has to be worked out from the format at hand.
    EXPECT_EQ(timeMessageBytes({Sentences::ZdaAndRmc}), zda.size() + rmc.size());
}

// The UTC targets of a schedule's places, as the engine computes them.
std::int64_t targetOf(pulse::TimeScale scale, std::chrono::milliseconds period, std::chrono::microseconds offset,
                      std::int64_t slot, std::int64_t taiOffsetSeconds = 37) {
    pulse::PulseSchedule schedule;
    schedule.period = period;
    schedule.offset = offset;
    schedule.scale = scale;
    // Slots count periods on the schedule's own scale, while the target comes back in UTC
    // nanoseconds with the offset included. With TAI 37 s ahead, slot kNoonSeven + 37 of a
    // one-second TAI schedule has its target at kNoonSeven in UTC.
    return pulse::PulseGrid::of(schedule, taiOffsetSeconds).targetNs(slot);
}

// The offset is entered twice in a row, in microseconds for targetOf and in nanoseconds in
// `offsetNs`, and the two must agree: 1500 us goes with 1'500'000. An empty `named` means that the
// pulse gets no message.
struct PlaceCase {
    const char* name;
    std::int64_t targetNs;
    std::int64_t offsetNs;
    std::optional<std::int64_t> named;
};

TEST(NamedUtcSecond, OnePerWholeSecondOnEveryScale) {
    using pulse::TimeScale;
    using std::chrono::microseconds;
    using std::chrono::milliseconds;
    const std::int64_t slotNoon = kNoonSeven;  // on UTC, one slot a second
    // namedUtcSecond takes the offset off before it looks for a whole second. The pulse early by
    // 300 ms has its target at 12:00:06.7; less -300 ms that is 12:00:07 exactly, where cutting
    // the target down to its second would name 12:00:06.
    const PlaceCase cases[] = {
        {"UTC each second", targetOf(TimeScale::Utc, milliseconds{1000}, microseconds{0}, slotNoon), 0, kNoonSeven},
        // GPS runs 18 s ahead of UTC with TAI 37 s: its place 12:00:25 GPS is 12:00:07 UTC.
        {"GPS each second, named in UTC", targetOf(TimeScale::Gps, milliseconds{1000}, microseconds{0}, slotNoon + 18),
         0, kNoonSeven},
        {"TAI each second, named in UTC", targetOf(TimeScale::Tai, milliseconds{1000}, microseconds{0}, slotNoon + 37),
         0, kNoonSeven},
        // 250 ms: slot 4n is the whole second, the three after it get nothing.
        {"250 ms, the whole second", targetOf(TimeScale::Utc, milliseconds{250}, microseconds{0}, slotNoon * 4), 0,
         kNoonSeven},
        {"250 ms, a quarter past", targetOf(TimeScale::Utc, milliseconds{250}, microseconds{0}, slotNoon * 4 + 1), 0,
         std::nullopt},
        {"500 ms on GPS, the half",
         targetOf(TimeScale::Gps, milliseconds{500}, microseconds{0}, (slotNoon + 18) * 2 + 1), 0, std::nullopt},
        {"500 ms on GPS, the whole", targetOf(TimeScale::Gps, milliseconds{500}, microseconds{0}, (slotNoon + 18) * 2),
         0, kNoonSeven},
        // 10 s: every place is a whole second; slot n is 10n s.
        {"10 s, every pulse", targetOf(TimeScale::Utc, milliseconds{10'000}, microseconds{0}, 179'889'120), 0,
         1'798'891'200},
        // The offset moves the pulse, not the second it stands for, either way.
        {"late by 1.5 ms", targetOf(TimeScale::Utc, milliseconds{1000}, microseconds{1500}, slotNoon), 1'500'000,
         kNoonSeven},
        {"early by 300 ms", targetOf(TimeScale::Utc, milliseconds{1000}, microseconds{-300'000}, slotNoon),
         -300'000'000, kNoonSeven},
        {"an offset not taken off is between seconds", kNoonSeven * kNs + 1'500'000, 0, std::nullopt},
    };
    for (const PlaceCase& c : cases)
        EXPECT_EQ(namedUtcSecond(c.targetNs, c.offsetNs), c.named) << c.name;
}

TEST(NamedSecond, TheRepeatedSecondOfAnInsertedLeap) {
    using Leap = os::KernelClockState::Leap;
    os::KernelClockState state;
    // The count alone cannot tell the two passes through 23:59:59 apart, so namedSecond decides by
    // the kernel's leap state. While the insertion is only armed, 23:59:59 is still the ordinary
    // second.
    state.leap = Leap::InsertArmed;  // the first 23:59:59
    EXPECT_EQ(namedSecond(kBeforeLeap, state), (NamedSecond{kBeforeLeap, false}));
    // An early pulse for midnight, sent before the clock goes back, begins 23:59:60.
    EXPECT_EQ(namedSecond(kAfterLeap, state), (NamedSecond{kBeforeLeap, true}));
    // The same count as in the first check now gets the flag, since the clock has been set back by
    // one second and is in its second pass.
    state.leap = Leap::InProgress;  // the clock reads 23:59:59 again
    EXPECT_EQ(namedSecond(kBeforeLeap, state), (NamedSecond{kBeforeLeap, true}));
    // Only 23:59:59 is ever the leap second.
    EXPECT_EQ(namedSecond(kBeforeLeap - 1, state), (NamedSecond{kBeforeLeap - 1, false}));
    // Midnight keeps its name here, unlike in the armed state: the clock has already gone back, so
    // the next turn of the second is the real midnight.
    EXPECT_EQ(namedSecond(kAfterLeap, state), (NamedSecond{kAfterLeap, false}));
    // A leap second to be deleted adds no 23:59:60, so this state must not set the flag.
    state.leap = Leap::DeleteArmed;
    EXPECT_EQ(namedSecond(kBeforeLeap, state), (NamedSecond{kBeforeLeap, false}));
}

TEST(ClockTrusted, SynchronizedWithinTheHoldBound) {
    os::KernelClockState state;
    state.unsynchronized = false;
    state.maxErrorUs = 10'000;
    // The bound is inclusive: an error of 10'000 us passes a bound of 10'000 and fails one of
    // 9'999.
    EXPECT_TRUE(clockTrusted(state, 10'000));
    EXPECT_FALSE(clockTrusted(state, 9'999));
    state.maxErrorUs = 0;
    // The error is set to zero first, so the refusal can come from the unsynchronized flag alone.
    state.unsynchronized = true;
    EXPECT_FALSE(clockTrusted(state, 10'000));
}

TEST(MessageWords, ReadBackWhatIsWritten) {
    for (const Sentences s : {Sentences::None, Sentences::Zda, Sentences::Rmc, Sentences::ZdaAndRmc})
        EXPECT_EQ(parseSentences(sentencesName(s)), s);
    // Case does not matter when reading, but the order does: the reversed "rmc+zda" is refused
    // although it names the same two sentences.
    EXPECT_EQ(parseSentences("ZDA+RMC"), Sentences::ZdaAndRmc);
    EXPECT_EQ(parseSentences("rmc+zda"), std::nullopt);
    EXPECT_EQ(parseSentences("gga"), std::nullopt);
    EXPECT_EQ(sentencesList(), "none, zda, rmc, zda+rmc");
    EXPECT_EQ(parseTalker("gn"), Talker::Gn);
    EXPECT_EQ(parseTalker(talkerName(Talker::Gp)), Talker::Gp);
    EXPECT_EQ(parseTalker("GL"), std::nullopt);
    for (const std::uint32_t baud : kMessageBauds)
        EXPECT_EQ(parseBaud(std::to_string(baud)), baud);
    // The whole text must be one of the offered speeds: a sign, a trailing space or the letter O
    // for a zero is refused, and so is a plain number outside the list, such as 300. The last one
    // exceeds what 32 bits hold (4'294'967'295) and must be refused, not wrapped round.
    for (const char* refused : {"", "9601", "300", "+9600", "9600 ", "96OO", "99999999999"})
        EXPECT_EQ(parseBaud(refused), std::nullopt) << refused;
}

struct PositionCase {
    const char* text;
    std::optional<Position> expected;
};

TEST(PositionText, DecimalDegreesInRange) {
    // The ends of both ranges belong to them, 90 and 180 with either sign, and 90.0001 is already
    // out. Exponents, nan and inf are refused although common number parsers accept them, and so
    // are spaces, a missing half and a third number.
    const PositionCase cases[] = {
        {"52.2053,0.1218", Position{52.2053, 0.1218}},
        {"-33.9,-70.65", Position{-33.9, -70.65}},
        {"+90,180", Position{90.0, 180.0}},
        {"-90,-180", Position{-90.0, -180.0}},
        {"0,0", Position{0.0, 0.0}},
        {"90.0001,0", std::nullopt},
        {"0,-180.5", std::nullopt},
        {"52.2", std::nullopt},
        {"52.2,", std::nullopt},
        {",0.1", std::nullopt},
        {"52.2 ,0.1", std::nullopt},
        {"52.2,0.1,3", std::nullopt},
        {"1e1,0", std::nullopt},
        {"nan,0", std::nullopt},
        {"inf,0", std::nullopt},
        {"52°12',0", std::nullopt},
    };
    for (const PositionCase& c : cases)
        EXPECT_EQ(parsePosition(c.text), c.expected) << c.text;
    // What positionName writes must be readable by parsePosition, which refuses exponents. The
    // 1e-300 therefore needs plain decimals with enough digits to give the same value back.
    for (const Position p : {Position{52.2053, 0.1218}, Position{-33.9, -70.65}, Position{1e-300, -179.999999999}})
        EXPECT_EQ(parsePosition(positionName(p)), p) << positionName(p);
}

}  // namespace
}  // namespace ostrel::message
