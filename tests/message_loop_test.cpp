// The time message's loop on a clock the test moves: which pulses get a
// message, when it leaves and what it names, a leap second, a late or failed
// write, a port that refuses the speed; and its thread started and stopped.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "message/MessageLoop.h"
#include "message/MessageThread.h"
#include "message/TimeSentences.h"
#include "support/EngineFakes.h"
#include "support/RecordingWriter.h"
#include "support/TimelineClock.h"

namespace ostrel::message {
namespace {

using test::simNs;
// Instants in these tests are nanoseconds since the Unix epoch: 1'483'228'800 times kSecond is
// 2017-01-01 00:00:00 UTC.
constexpr std::int64_t kMs = 1'000'000;
constexpr std::int64_t kSecond = 1'000 * kMs;
// The trailing call returns this long after the target, when the pulse thread hands the pulse on.
constexpr std::int64_t kHandedOnNs = 20'000;

// Runs the loop on the test's own thread. A test sets the plan and the fakes, queues pulses and a
// stop as events on the clock, then calls run(), and reads what happened from the writer and from
// `results`. The loop is declared after the clock, kernel and writer it is built with, so it is
// destroyed before them and can still give its port back.
struct MessageRig {
    explicit MessageRig(std::int64_t startNs) : clock(startNs) {
        // The time a write takes has to move the clock, or the drain would seem to end the moment
        // the write began.
        writer.spend = [this](std::int64_t ns) { clock.advance(ns); };
        plan.format.sentences = Sentences::Zda;
    }

    // The plan is handed over here, so a test that calls this itself must have set the plan
    // before.
    void build() {
        loop = std::make_unique<MessageLoop>(MessageServices{clock, kernel, writer}, plan,
                                             [this](const MessageResult& result) { results.push_back(result); });
    }
    // The pulse aimed at `targetNs` leaves and is handed on.
    void pulse(std::int64_t targetNs) {
        // The event looks up `loop` only when it fires, so pulses can be queued before build() has
        // made one. The target is copied: the pulse of 12:00:00 is handed on at 12:00:00.000020
        // but still names 12:00:00.
        clock.events.push_back({targetNs + kHandedOnNs, [this, targetNs] { loop->follow(targetNs); }});
    }
    void at(std::int64_t ns, std::function<void()> run) { clock.events.push_back({ns, std::move(run)}); }
    // run() blocks the test's thread, so the stop has to come from an event on the clock, queued
    // before run().
    void stopAt(std::int64_t ns) {
        at(ns, [this] { loop->requestStop(); });
    }
    void run() {
        if (!loop)
            build();
        // 7 stands for the engine's handle; the loop shares it and writes to a handle of its own,
        // which the writer numbers from 100.
        loop->usePort(7);
        loop->run();
    }
    // The expected bytes come from zdaSentence itself, so tests that use this check which second
    // is named, not how the sentence is spelt. The leap second test spells its sentences out.
    std::string zda(std::int64_t second, bool leap = false) const {
        return zdaSentence(plan.format.talker, {second, leap});
    }

    test::TimelineClock clock;
    test::ScriptedKernelClock kernel;
    test::RecordingWriter writer{clock};
    MessagePlan plan;
    std::unique_ptr<MessageLoop> loop;
    std::vector<MessageResult> results;
};

// Rounds down to the whole second, so pass the place a pulse stands for and not its early target:
// 300 ms before noon would give the second before noon.
std::int64_t secondOf(std::int64_t ns) { return ns / kSecond; }

TEST(MessageLoop, EachSecondsPulseNamedAtItsDelay) {
    MessageRig rig(simNs(11, 59, 59, 500));
    for (int s = 0; s < 3; ++s)
        rig.pulse(simNs(12, 0, s, 0));
    rig.stopAt(simNs(12, 0, 2, 900));
    rig.run();

    const std::vector<test::RecordingWriter::Write> writes = rig.writer.writes();
    ASSERT_EQ(writes.size(), 3u);
    ASSERT_EQ(rig.results.size(), 3u);
    for (int s = 0; s < 3; ++s) {
        const std::int64_t target = simNs(12, 0, s, 0);
        EXPECT_EQ(writes[s].bytes, rig.zda(secondOf(target))) << s;
        EXPECT_EQ(writes[s].port, 100) << "the loop's own handle";
        const MessageResult& result = rig.results[s];
        EXPECT_EQ(result.outcome, MessageOutcome::Sent) << s;
        EXPECT_EQ(result.target.totalNanoseconds(), target);
        // The write begins at the delay, after the wake-up's 50 µs and a few readings.
        EXPECT_GE(result.messageNs, 100 * kMs) << s;
        // The 100 µs of room hold the 50 µs wake-up and the clock's readings, and are far less
        // than the 1.04 ms character time at which a write counts as late.
        EXPECT_LT(result.messageNs, 100 * kMs + 100'000) << s;
        // 38 bytes on the line, and the clock's few readings.
        EXPECT_GE(result.drainNs - result.writeNs, 38 * 1'041'667) << s;
        // 38 characters of 1'041'667 ns are 39'583'346 ns, about 39.6 ms.
        EXPECT_LT(result.drainNs - result.writeNs, 38 * 1'041'667 + 10'000) << s;
        EXPECT_EQ(result.bytes, 38u);
    }
    // The port is shared before its speed is set, and the speed goes to the loop's own handle,
    // 100, not to 7.
    EXPECT_EQ(rig.writer.trace().front(), "share 7 -> 100");
    EXPECT_EQ(rig.writer.trace()[1], "speed 100 9600");
    // The loop keeps its share after run() has returned; only once it is destroyed must the count
    // be back at zero.
    rig.loop.reset();
    EXPECT_EQ(rig.writer.openShares(), 0);
}

struct PulseRuleCase {
    const char* name;
    std::int64_t periodMs;
    // Added to each place to get the pulse's target; negative is early.
    std::int64_t offsetNs;
    // Counted in places from noon and not in seconds: place 4 of a 250 ms train is noon + 1 s.
    std::vector<int> missing;  // places with no pulse (held or missed)
    std::vector<std::int64_t> named;
};

TEST(MessageLoop, WhichPulsesGetOne) {
    const std::int64_t noon = simNs(12, 0, 0, 0);
    const PulseRuleCase cases[] = {
        {"each second", 1000, 0, {}, {noon, noon + kSecond, noon + 2 * kSecond}},
        {"a quarter second: the whole seconds", 250, 0, {}, {noon, noon + kSecond, noon + 2 * kSecond}},
        {"a held pulse gets none", 1000, 0, {1}, {noon, noon + 2 * kSecond}},
        {"a held whole second's pulse of a fast train gets none", 250, 0, {4}, {noon, noon + 2 * kSecond}},
        {"300 ms early: named by its place", 1000, -300 * kMs, {}, {noon, noon + kSecond, noon + 2 * kSecond}},
    };
    for (const PulseRuleCase& c : cases) {
        // Starts early enough for the pulse that leaves 300 ms before noon.
        MessageRig rig(noon - 600 * kMs);
        rig.plan.offsetNs = c.offsetNs;
        // Three seconds' worth of places: 3 at 1000 ms, 12 at 250 ms.
        const std::int64_t places = 3 * 1000 / c.periodMs;
        for (std::int64_t slot = 0; slot < places; ++slot) {
            if (std::find(c.missing.begin(), c.missing.end(), slot) == c.missing.end())
                rig.pulse(noon + slot * c.periodMs * kMs + c.offsetNs);
        }
        // Past the last place of the 250 ms train, noon + 2.75 s, so its pulses between the
        // seconds are all handed on too.
        rig.stopAt(noon + 2 * kSecond + 900 * kMs);
        rig.run();
        std::vector<std::string> expected;
        for (const std::int64_t ns : c.named)
            expected.push_back(rig.zda(secondOf(ns)));
        std::vector<std::string> written;
        for (const test::RecordingWriter::Write& write : rig.writer.writes()) {
            written.push_back(write.bytes);
        }
        EXPECT_EQ(written, expected) << c.name;
        // The delay runs from the shifted target: at -300 ms the pulse leaves at 11:59:59.7 and
        // its message at 11:59:59.8, still naming 12:00:00.
        for (const MessageResult& result : rig.results)
            EXPECT_LT(result.messageNs - 100 * kMs, 100'000) << c.name << ": at its delay from the target";
        // A fast train's pulses between whole seconds get no message, but they are taken and so do
        // not count as dropped.
        EXPECT_EQ(rig.loop->droppedPulses(), 0u) << c.name;
    }
}

struct LatenessCase {
    const char* name;
    std::uint32_t baud;
    std::int64_t wakeLatenessNs;
    MessageOutcome outcome;
    bool written;
};

// A character lasts 1.04 ms at 9600 Bd and 2.08 ms at 4800 Bd, so the same 2 ms is late at one
// speed and on time at the other. A wake-up 950 ms late comes at 12:00:01.050, after the next
// pulse, when the sentence would name a second already gone.
TEST(MessageLoop, LateBeyondACharacterOrSkippedPastTheNextPulse) {
    const LatenessCase cases[] = {
        {"2 ms late at 9600 Bd: more than a character", 9600, 2 * kMs, MessageOutcome::Late, true},
        {"2 ms late at 4800 Bd: within a character", 4800, 2 * kMs, MessageOutcome::Sent, true},
        {"0.9 ms late at 9600 Bd", 9600, 900'000, MessageOutcome::Sent, true},
        {"past the next second's pulse: never written", 9600, 950 * kMs, MessageOutcome::Skipped, false},
    };
    for (const LatenessCase& c : cases) {
        MessageRig rig(simNs(12, 0, 0, 0) + kHandedOnNs - 1);
        rig.plan.baud = c.baud;
        rig.pulse(simNs(12, 0, 0, 0));
        rig.pulse(simNs(12, 0, 1, 0));
        // Before the second pulse's message is due at 12:00:01.100, so the first result and the
        // first write are the ones to judge.
        rig.stopAt(simNs(12, 0, 1, 50));
        rig.clock.wakeLatenessNs = c.wakeLatenessNs;
        rig.run();
        ASSERT_FALSE(rig.results.empty()) << c.name;
        EXPECT_EQ(rig.results.front().outcome, c.outcome) << c.name;
        const std::vector<test::RecordingWriter::Write> writes = rig.writer.writes();
        // A skipped message may leave no write at all or one that names another second; both count
        // as not written.
        EXPECT_EQ(!writes.empty() && writes.front().bytes == rig.zda(secondOf(simNs(12, 0, 0, 0))), c.written)
            << c.name;
    }
}

// The RMC sentence says its time is valid only if the kernel calls its clock synchronized and its
// maximum error is within the plan's hold bound, here 10'000 µs. An error of 0 does not help a
// clock that is not synchronized.
TEST(MessageLoop, RmcStatusFollowsTheKernelsTrust) {
    struct Case {
        const char* name;
        bool synchronized;
        std::int64_t maxErrorUs;
        bool trusted;
    } const cases[] = {
        {"synchronized within the bound", true, 5'000, true},
        {"synchronized, error above the bound", true, 20'000, false},
        {"not synchronized", false, 0, false},
    };
    for (const Case& c : cases) {
        MessageRig rig(simNs(11, 59, 59, 900));
        rig.plan.format = {Sentences::Rmc, Talker::Gn, Position{52.2053, 0.1218}};
        rig.plan.holdBoundUs = 10'000;
        rig.kernel.synchronized = c.synchronized;
        rig.kernel.maxErrorUsAt = [&c] { return c.maxErrorUs; };
        rig.pulse(simNs(12, 0, 0, 0));
        rig.stopAt(simNs(12, 0, 0, 500));
        rig.run();
        const std::vector<test::RecordingWriter::Write> writes = rig.writer.writes();
        ASSERT_EQ(writes.size(), 1u) << c.name;
        EXPECT_EQ(writes[0].bytes,
                  rmcSentence(Talker::Gn, {secondOf(simNs(12, 0, 0, 0)), false}, c.trusted, Position{52.2053, 0.1218}))
            << c.name;
    }
}

TEST(MessageLoop, AnInsertedLeapSecondIsSaid235960OnItsDay) {
    using Leap = os::KernelClockState::Leap;
    constexpr std::int64_t kLastSecond = 1'483'228'799;  // 2016-12-31 23:59:59 UTC
    const std::int64_t last = kLastSecond * kSecond;
    const std::int64_t midnight = last + kSecond;
    MessageRig rig(last - 500 * kMs);
    // The kernel fake and the clock's events share this variable by reference: the events change
    // it, and the loop sees the change at its next reading.
    Leap leap = Leap::InsertArmed;
    rig.kernel.leapAt = [&leap] { return leap; };
    rig.pulse(last);
    // At midnight the kernel sets the clock back to 23:59:59 and reports the
    // leap second in progress; the loop is asleep until 00:00:00.100 by then.
    rig.clock.events.push_back({midnight, [&leap] { leap = Leap::InProgress; }, last, false});
    // This target equals the first pulse's. Only the kernel's leap state tells the two apart: the
    // first is 23:59:59, this one 23:59:60.
    rig.pulse(last);  // the engine pulses the repeated second
    // The second time the clock reads midnight it is not set back, hence no new reading; only the
    // leap state ends.
    rig.clock.events.push_back({midnight, [&leap] { leap = Leap::None; }, std::nullopt, false});
    rig.pulse(midnight);
    rig.stopAt(midnight + 500 * kMs);
    rig.run();

    std::vector<std::string> written;
    for (const test::RecordingWriter::Write& write : rig.writer.writes())
        written.push_back(write.bytes);
    // Spelt out in full, so the 60 in the seconds, the date still on 31 December and the checksum
    // are checked without the help of zdaSentence.
    EXPECT_EQ(written, (std::vector<std::string>{"$GPZDA,235959.00,31,12,2016,00,00*63\r\n",
                                                 "$GPZDA,235960.00,31,12,2016,00,00*69\r\n",
                                                 "$GPZDA,000000.00,01,01,2017,00,00*62\r\n"}));
    // The clock going back a second must not make a message look late or skipped.
    for (const MessageResult& result : rig.results)
        EXPECT_EQ(result.outcome, MessageOutcome::Sent);
}

// The pulses around an inserted leap second as the engine sends them, each
// `offsetUs` from its place, as readings of the clock from midnight in µs: those
// before it reads 23:59:59 again, those in the repeated second, those after
// it. At 1 PPS every SI second has its pulse; an early one for midnight leaves
// before the clock goes back, and with it 23:59:60 begins.
struct LeapOffsetCase {
    const char* name;
    // The offset is in microseconds and the delay in milliseconds; the test turns both into what
    // the plan takes.
    std::int64_t offsetUs, delayMs;
    std::vector<std::int64_t> before, repeated, after;
    std::vector<std::string> written;  // each ZDA's time
};

TEST(MessageLoop, EachPulseAroundAnInsertedLeapSecondNamesItsOwnSecond) {
    using Leap = os::KernelClockState::Leap;
    constexpr std::int64_t kMidnight = 1'483'228'800 * kSecond;  // 2017-01-01 00:00:00 UTC
    const std::vector<std::string> everySecond{"235959.00", "235960.00", "000000.00", "000001.00"};
    // In "1 s early" the clock reads 1.5 ms before midnight at two pulses. The first leaves before
    // the clock goes back and opens 23:59:60; the second leaves at the end of the repeated second
    // and names 00:00:00. The short delay of 1 ms lets the first one's message leave before the
    // clock goes back, the 100 ms delay after it.
    const std::vector<LeapOffsetCase> cases{
        {"1 s early", -1'500, 100, {-1'001'500, -1'500}, {-1'500}, {998'500}, everySecond},
        {"1 s early, within the offset", -1'500, 1, {-1'001'500, -1'500}, {-1'500}, {998'500}, everySecond},
        {"1 s on time", 0, 100, {-1'000'000}, {-1'000'000}, {0, 1'000'000}, everySecond},
        {"1 s late", 250, 100, {-999'750}, {-999'750}, {250, 1'000'250}, everySecond},
        // The early pulse for midnight leaves before 23:59:60, a second before midnight.
        {"2 s early", -1'500, 100, {-2'001'500, -1'500}, {}, {1'998'500}, {"235958.00", "235960.00", "000002.00"}},
        {"2 s on time", 0, 100, {-2'000'000}, {}, {0, 2'000'000}, {"235958.00", "000000.00", "000002.00"}},
    };
    for (const LeapOffsetCase& c : cases) {
        MessageRig rig(kMidnight - 2'500 * kMs);
        rig.plan.offsetNs = c.offsetUs * 1'000;
        rig.plan.delay = std::chrono::milliseconds{c.delayMs};
        Leap leap = Leap::InsertArmed;
        rig.kernel.leapAt = [&leap] { return leap; };
        // Each write's time as SI seconds count it: from the insertion on, the clock reads a second less.
        std::vector<std::int64_t> writtenAtNs;
        // Replaces the rig's own function, so it must move the clock as well. It adds one entry
        // for each write, which lets the loop below pair writes with pulses by index.
        rig.writer.spend = [&](std::int64_t ns) {
            // With a pulse 1.5 ms before midnight and a delay of 100 ms, the clock has gone back
            // and reads 901.5 ms before midnight at the write. The added second makes that 98.5 ms
            // after it, which is 100 ms after the pulse.
            writtenAtNs.push_back(rig.clock.peekNs() + (leap == Leap::InsertArmed ? 0 : kSecond));
            rig.clock.advance(ns);
        };
        // Events are queued in the order they happen and not in that of their readings, which fall
        // when the clock goes back. The repeated pulses must therefore stay between the two events
        // at midnight.
        for (const std::int64_t us : c.before)
            rig.pulse(kMidnight + us * 1'000);
        // A wake-up at midnight's last nanosecond reads the clock gone back.
        rig.clock.events.push_back({kMidnight, [&leap] { leap = Leap::InProgress; }, kMidnight - kSecond, true});
        for (const std::int64_t us : c.repeated)
            rig.pulse(kMidnight + us * 1'000);
        rig.clock.events.push_back({kMidnight, [&leap] { leap = Leap::None; }, std::nullopt, false});
        for (const std::int64_t us : c.after)
            rig.pulse(kMidnight + us * 1'000);
        rig.stopAt(kMidnight + c.after.back() * 1'000 + 500 * kMs);
        rig.run();

        std::vector<std::string> written;
        // Skips the 7 characters of "$GPZDA," and takes the 9 of the time, such as "235960.00".
        for (const test::RecordingWriter::Write& write : rig.writer.writes())
            written.push_back(write.bytes.substr(7, 9));
        EXPECT_EQ(written, c.written) << c.name;
        // Each at its delay after its pulse, the repeated second counted, and logged so.
        std::vector<std::int64_t> pulsedAtNs;
        for (const std::int64_t us : c.before)
            pulsedAtNs.push_back(kMidnight + us * 1'000);
        // From here on the inserted second has passed, so a pulse is a second later than its
        // reading says, as with the writes above.
        for (const std::int64_t us : c.repeated)
            pulsedAtNs.push_back(kMidnight + kSecond + us * 1'000);
        for (const std::int64_t us : c.after)
            pulsedAtNs.push_back(kMidnight + kSecond + us * 1'000);
        EXPECT_EQ(rig.results.size(), pulsedAtNs.size()) << c.name;
        // Unequal counts would make the indexes below run past an end; the failure is noted above
        // and the other cases still run.
        if (writtenAtNs.size() != pulsedAtNs.size() || rig.results.size() != pulsedAtNs.size())
            continue;
        for (std::size_t i = 0; i < pulsedAtNs.size(); ++i) {
            const std::int64_t delayNs = writtenAtNs[i] - pulsedAtNs[i];
            EXPECT_GE(delayNs, c.delayMs * kMs) << c.name << ' ' << i;
            EXPECT_LT(delayNs, c.delayMs * kMs + kMs) << c.name << ' ' << i;
            EXPECT_EQ(rig.results[i].outcome, MessageOutcome::Sent) << c.name << ' ' << i;
            // The delay the loop reports must agree with the one measured here, although its clock
            // went back in between.
            EXPECT_NEAR(rig.results[i].messageNs, delayNs, 10'000) << c.name << ' ' << i;
        }
    }
}

TEST(MessageLoop, AFailedWriteReleasesThePortUntilItIsBack) {
    MessageRig rig(simNs(11, 59, 59, 900));
    // Only the first write fails; the later ones find no error left in the list.
    rig.writer.writeErrors = {EIO};
    rig.build();
    rig.pulse(simNs(12, 0, 0, 0));
    rig.pulse(simNs(12, 0, 1, 0));  // no port: nothing written, nothing reported
    rig.at(simNs(12, 0, 1, 500), [&rig] { rig.loop->usePort(8); });
    rig.pulse(simNs(12, 0, 2, 0));
    rig.stopAt(simNs(12, 0, 2, 500));
    rig.run();

    // Three pulses but two results: the one at 12:00:01 found no port. The failed attempt is among
    // the writes, so there are two of those as well.
    ASSERT_EQ(rig.results.size(), 2u);
    EXPECT_EQ(rig.results[0].outcome, MessageOutcome::WriteFailed);
    EXPECT_EQ(rig.results[0].error, EIO);
    EXPECT_EQ(rig.results[1].outcome, MessageOutcome::Sent);
    const std::vector<test::RecordingWriter::Write> writes = rig.writer.writes();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[1].port, 101);
    EXPECT_EQ(writes[1].bytes, rig.zda(secondOf(simNs(12, 0, 2, 0))));
    // The failed handle is given back at once, and the new one has its speed set afresh before
    // anything is written to it.
    EXPECT_EQ(rig.writer.trace(), (std::vector<std::string>{"share 7 -> 100", "speed 100 9600", "unshare 100",
                                                            "share 8 -> 101", "speed 101 9600"}));
}

// A port counts as refusing when setting the speed fails and also when it succeeds but another
// speed is read back: 57600 asked, 38400 found.
TEST(MessageLoop, APortThatRefusesTheSpeedGetsNothing) {
    struct Case {
        const char* name;
        os::SpeedResult speed;
    } const cases[] = {
        {"refused", {EINVAL, 0}},
        {"reads back another speed", {0, 38400}},
    };
    for (const Case& c : cases) {
        MessageRig rig(simNs(11, 59, 59, 900));
        rig.plan.baud = 57600;
        rig.writer.speeds = {c.speed};
        rig.pulse(simNs(12, 0, 0, 0));
        rig.stopAt(simNs(12, 0, 0, 500));
        rig.run();
        EXPECT_TRUE(rig.writer.writes().empty()) << c.name;
        ASSERT_EQ(rig.results.size(), 1u) << c.name;
        EXPECT_EQ(rig.results[0].outcome, MessageOutcome::SpeedRefused) << c.name;
        EXPECT_EQ(rig.results[0].error, c.speed.error) << c.name;
        EXPECT_EQ(rig.results[0].readBackBaud, c.speed.readBack) << c.name;
        // The loop still exists here, so the share was given back on the refusal and not by its
        // destructor.
        EXPECT_EQ(rig.writer.openShares(), 0) << c.name;
    }
}

TEST(MessageLoop, APulseNotTakenIsReplacedAndCounted) {
    MessageRig rig(simNs(11, 59, 59, 900));
    rig.build();
    // Handed on while the loop is busy elsewhere: only the newer one is named.
    rig.at(simNs(12, 0, 0, 10), [&rig] {
        // Both calls come in one event, so the loop has no chance to take the first before the
        // second replaces it.
        rig.loop->follow(simNs(11, 59, 59, 0));
        rig.loop->follow(simNs(12, 0, 0, 0));
    });
    rig.stopAt(simNs(12, 0, 0, 500));
    rig.run();
    ASSERT_EQ(rig.writer.writes().size(), 1u);
    EXPECT_EQ(rig.writer.writes()[0].bytes, rig.zda(secondOf(simNs(12, 0, 0, 0))));
    EXPECT_EQ(rig.loop->droppedPulses(), 1u);
}

// The message is due at 12:00:00.100 but the clock already stands at .200. That is 100 ms late,
// far beyond a character, yet before the next pulse, so the message is written and called late.
TEST(MessageThread, WritesOffTheCallersThreadAndStopsAtOnce) {
    test::ParkedClock clock(simNs(12, 0, 0, 200));
    test::ScriptedKernelClock kernel;
    test::RecordingWriter writer(clock);
    test::FakePriority priority;
    // The results are added on the message thread and read on this one. Both objects are declared
    // before the thread, so they outlive it.
    std::mutex mutex;
    std::vector<MessageResult> results;
    MessageThread thread(MessageServices{clock, kernel, writer}, &priority);
    MessagePlan plan;
    plan.format.sentences = Sentences::ZdaAndRmc;
    thread.start(plan, 7, [&](const MessageResult& result) {
        std::lock_guard lock(mutex);
        results.push_back(result);
    });
    // The clock stands at 12:00:00.200: the pulse of 12:00:00 is written at once, late.
    thread.follow(simNs(12, 0, 0, 0));
    // Waits in real time for the other thread, at least 2 s in all, so a message that never comes
    // fails the test and does not hang it.
    for (int i = 0; i < 2000 && writer.writes().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds{1});
    thread.stop();
    EXPECT_FALSE(thread.running());
    ASSERT_EQ(writer.writes().size(), 1u);
    EXPECT_EQ(writer.writes()[0].bytes, timeMessage(plan.format, {secondOf(simNs(12, 0, 0, 0)), false}, true));
    std::lock_guard lock(mutex);
    // The result is there although stop() was called as soon as the write was seen: stop() returns
    // only after the message is reported.
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].outcome, MessageOutcome::Late);
    // Exactly 200 ms, since this clock does not move with its readings.
    EXPECT_EQ(results[0].messageNs, 200 * kMs);
    // The thread object still exists, so it is stop() that gives the port back.
    EXPECT_EQ(writer.openShares(), 0);
}

}  // namespace
}  // namespace ostrel::message
