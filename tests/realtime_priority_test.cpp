// Raising the engine's thread: its own SCHED_FIFO first, then RealtimeKit on
// a private bus, then nice values, each falling back when refused or silent.
#include "os/linux/scheduling/LinuxRealtimePriority.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <QDBusConnection>
#include <QEventLoop>

#include "support/FakeScheduling.h"
#include "support/PrivateBus.h"
#include "support/RealtimeKitStandIn.h"

namespace ostrel::os {

void PrintTo(PriorityGrant::Kind kind, std::ostream* out) {
    // Indexed by the enumerator's value: the names must stand in the order Kind declares them, and
    // a new kind needs its name here.
    static constexpr const char* kNames[] = {"RealTime", "Nice", "None"};
    *out << kNames[static_cast<int>(kind)];
}

namespace linux_priority {
namespace {

using test::CallLog;
using Behaviour = test::RealtimeKitStandIn::Behaviour;
using Kind = PriorityGrant::Kind;

using test::FakeScheduling;
using test::Kernel;
using test::kKernelHighest;

// The fields are: whether SCHED_FIFO is granted, whether the real-time CPU limit is accepted, and
// the lowest nice value granted, if any.
const Kernel kGrantsFifo{true, true, std::nullopt};
const Kernel kGrantsNothing{false, true, std::nullopt};
const Kernel kRefusesRtTimeLimit{false, false, std::nullopt};
Kernel grantsNice(int nice) { return {false, true, nice}; }

struct Raised {
    PriorityGrant grant;
    std::uint64_t threadId = 0;
};

// Raises a plain std::thread, as the engine's is, while this thread runs its
// event loop as the window's does.
Raised raiseOnPlainThread(RealtimePriority& priority, bool oneBelow = false) {
    Raised raised;
    QEventLoop loop;
    std::thread caller([&] {
        raised.threadId = static_cast<std::uint64_t>(gettid());
        raised.grant = oneBelow ? priority.raiseCallingThreadOneBelow() : priority.raiseCallingThread();
        // Queued, so the quit waits in this thread's event queue: were the caller done before
        // loop.exec() starts, a direct quit would be lost and the loop would never end.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    // The join must come before the thread object goes out of scope: a std::thread destroyed while
    // joinable ends the program.
    caller.join();
    return raised;
}

std::vector<std::string> steps(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// What precedes the kit's first grant request: the thread's own attempt, three properties, then
// the cap on real-time CPU in microseconds. The cap is logged even when refused, so that row
// starts with the same five steps.
const std::vector<std::string> kReadsLimits = {"takeRealTime", "Get MaxRealtimePriority", "Get RTTimeUSecMax",
                                               "Get MinNiceLevel", "capRealTimeCpu 200000"};

enum class Bus { WithKit, WithoutKit, Missing };

// The steps are the whole log, so a request too many or out of order fails the row even when the
// grant is right.
struct RaiseCase {
    const char* name;
    Kernel kernel;
    Bus bus;
    Behaviour kit;
    PriorityGrant expected;
    std::vector<std::string> steps;
};

void PrintTo(const RaiseCase& row, std::ostream* out) { *out << row.name; }

class RaiseCallingThread : public testing::TestWithParam<RaiseCase> {
protected:
    // Runs before bus_ is destroyed. Qt keeps connections by name for the whole process, so
    // without this the next row would get the old connection back instead of one to its own bus.
    void TearDown() override { QDBusConnection::disconnectFromBus(kServiceSide); }
    const QString kServiceSide = QStringLiteral("realtimekit-stand-in");
    test::PrivateBus bus_;
};

TEST_P(RaiseCallingThread, TakesTheBestGrantedAndFallsBackOnRefusalOrSilence) {
    const RaiseCase& row = GetParam();
    ASSERT_FALSE(bus_.address().isEmpty()) << bus_.error().toStdString();
    CallLog log;
    test::RealtimeKitStandIn kit(row.kit, log);
    if (row.bus == Bus::WithKit) {
        // Published before the raise, or the kit would look absent and the thread would fall to
        // its own nice value.
        ASSERT_TRUE(kit.publish(QDBusConnection::connectToBus(bus_.address(), kServiceSide)));
    }
    const QString address = row.bus == Bus::Missing ? bus_.missingAddress() : bus_.address();
    LinuxRealtimePriority priority(std::make_unique<FakeScheduling>(row.kernel, log), address.toStdString());

    const Raised raised = raiseOnPlainThread(priority);

    EXPECT_EQ(raised.grant.kind, row.expected.kind);
    EXPECT_EQ(raised.grant.value, row.expected.value);
    EXPECT_EQ(raised.grant.viaRealtimeKit, row.expected.viaRealtimeKit);
    EXPECT_EQ(log.steps(), row.steps);
    // The service acts on the kernel's id of the thread that asked.
    for (const std::uint64_t threadId : kit.threadIds())
        EXPECT_EQ(threadId, raised.threadId);
}

// A refusal leads on to the next request, while silence ends the dealings with RealtimeKit. With
// RefusesAll, 20 and then -15 are asked for and refused before the kernel's own -5 is taken; with
// SilentOnRealtime, -15 is never asked for. In the row where the kit refuses only real time, the
// kernel would grant -20, yet the expected -15 shows the kit's answer taken first. The row names
// become test names, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, RaiseCallingThread,
    testing::Values(RaiseCase{"OwnFifoLeavesTheBusAlone",
                              kGrantsFifo,
                              Bus::WithKit,
                              Behaviour::Grants,
                              {Kind::RealTime, kKernelHighest, false},
                              {"takeRealTime"}},
                    RaiseCase{"KitGrantsRealtimeAtItsMaximumAfterTheRtTimeLimit",
                              kGrantsNothing,
                              Bus::WithKit,
                              Behaviour::Grants,
                              {Kind::RealTime, test::RealtimeKitStandIn::kMaxRealtimePriority, true},
                              steps({kReadsLimits, {"MakeThreadRealtime 20"}})},
                    RaiseCase{"KitRefusesRealtimeGrantsHighPriority",
                              grantsNice(-20),
                              Bus::WithKit,
                              Behaviour::RefusesRealtime,
                              {Kind::Nice, test::RealtimeKitStandIn::kMinNiceLevel, true},
                              steps({kReadsLimits, {"MakeThreadRealtime 20", "MakeThreadHighPriority -15"}})},
                    RaiseCase{"RtTimeLimitRefusedSkipsKitRealtime",
                              kRefusesRtTimeLimit,
                              Bus::WithKit,
                              Behaviour::Grants,
                              {Kind::Nice, test::RealtimeKitStandIn::kMinNiceLevel, true},
                              steps({kReadsLimits, {"MakeThreadHighPriority -15"}})},
                    RaiseCase{"KitRefusesAllOwnNiceTaken",
                              grantsNice(-5),
                              Bus::WithKit,
                              Behaviour::RefusesAll,
                              {Kind::Nice, -5, false},
                              steps({kReadsLimits,
                                     {"MakeThreadRealtime 20", "MakeThreadHighPriority -15", "takeLowestNice"}})},
                    RaiseCase{"NoKitOnTheBusOwnNiceTaken",
                              grantsNice(-20),
                              Bus::WithoutKit,
                              Behaviour::Grants,
                              {Kind::Nice, -20, false},
                              {"takeRealTime", "takeLowestNice"}},
                    RaiseCase{"NoBusOwnNiceTaken",
                              grantsNice(-20),
                              Bus::Missing,
                              Behaviour::Grants,
                              {Kind::Nice, -20, false},
                              {"takeRealTime", "takeLowestNice"}},
                    RaiseCase{"SilentKitIsAskedOnceThenOwnNice",
                              grantsNice(-20),
                              Bus::WithKit,
                              Behaviour::Silent,
                              {Kind::Nice, -20, false},
                              {"takeRealTime", "Get MaxRealtimePriority", "takeLowestNice"}},
                    RaiseCase{"KitSilentOnRealtimeIsNotAskedAgain",
                              grantsNice(-20),
                              Bus::WithKit,
                              Behaviour::SilentOnRealtime,
                              {Kind::Nice, -20, false},
                              steps({kReadsLimits, {"MakeThreadRealtime 20", "takeLowestNice"}})},
                    RaiseCase{"NothingGrantedIsNone",
                              kGrantsNothing,
                              Bus::WithoutKit,
                              Behaviour::Grants,
                              {Kind::None, 0, false},
                              {"takeRealTime", "takeLowestNice"}}),
    [](const testing::TestParamInfo<RaiseCase>& info) { return std::string(info.param.name); });

// The sound's thread goes the same way one SCHED_FIFO priority lower, so that it
// never preempts the pulse thread; refused everything, it is told so and runs on.
class RaiseCallingThreadOneBelow : public RaiseCallingThread {};

// The parameterised fixture is reused for its bus only; GetParam() has no value in a TEST_F. One
// below the kit's maximum of 20 gives MakeThreadRealtime 19, and the row refused everything still
// returns Kind::None.
TEST_F(RaiseCallingThreadOneBelow, TakesTheSameRouteOnePriorityLower) {
    ASSERT_FALSE(bus_.address().isEmpty()) << bus_.error().toStdString();
    const struct {
        const char* name;
        Kernel kernel;
        Bus bus;
        PriorityGrant expected;
        std::vector<std::string> steps;
    } rows[] = {
        {"OwnFifo", kGrantsFifo, Bus::WithKit, {Kind::RealTime, kKernelHighest - 1, false}, {"takeRealTime below 1"}},
        {"KitRealtime",
         kGrantsNothing,
         Bus::WithKit,
         {Kind::RealTime, test::RealtimeKitStandIn::kMaxRealtimePriority - 1, true},
         {"takeRealTime below 1", "Get MaxRealtimePriority", "Get RTTimeUSecMax", "Get MinNiceLevel",
          "capRealTimeCpu 200000", "MakeThreadRealtime 19"}},
        {"NothingGranted",
         kGrantsNothing,
         Bus::WithoutKit,
         {Kind::None, 0, false},
         {"takeRealTime below 1", "takeLowestNice"}},
    };
    for (const auto& row : rows) {
        CallLog log;
        test::RealtimeKitStandIn kit(Behaviour::Grants, log);
        // Each row has a connection name of its own, which TearDown does not know, so the loop has
        // to close it.
        const QString side = kServiceSide + QString::fromLatin1(row.name);
        if (row.bus == Bus::WithKit) {
            ASSERT_TRUE(kit.publish(QDBusConnection::connectToBus(bus_.address(), side))) << row.name;
        }
        LinuxRealtimePriority priority(std::make_unique<FakeScheduling>(row.kernel, log), bus_.address().toStdString());

        const Raised raised = raiseOnPlainThread(priority, true);

        EXPECT_EQ(raised.grant.kind, row.expected.kind) << row.name;
        EXPECT_EQ(raised.grant.value, row.expected.value) << row.name;
        EXPECT_EQ(raised.grant.viaRealtimeKit, row.expected.viaRealtimeKit) << row.name;
        EXPECT_EQ(log.steps(), row.steps) << row.name;
        QDBusConnection::disconnectFromBus(side);
    }
}

// The real calls on a plain thread: whatever this machine grants, what
// takeRealTime() reports is what the kernel then holds for the thread.
TEST(LinuxThreadScheduling, ReportsWhatTheKernelHolds) {
    int taken = -1;
    int policy = -1;
    sched_param param{};
    // A thread of its own, so the runner's thread keeps its policy whatever is granted.
    std::thread caller([&] {
        LinuxThreadScheduling scheduling;
        taken = scheduling.takeRealTime(0);
        pthread_getschedparam(pthread_self(), &policy, &param);
    });
    caller.join();
    if (taken > 0) {
        EXPECT_EQ(policy, SCHED_FIFO);
        EXPECT_EQ(param.sched_priority, taken);
    } else {
        EXPECT_EQ(taken, 0);
        // Refused, the thread keeps the policy inherited from the runner, which has to be
        // SCHED_OTHER.
        EXPECT_EQ(policy, SCHED_OTHER);
    }
}

TEST(LinuxThreadScheduling, CapsRealTimeCpuSoftAndHard) {
    constexpr std::chrono::microseconds kCeiling{150'000};
    // Resource limits belong to the whole process, so this one stays in force for later tests in
    // the same run.
    ASSERT_TRUE(LinuxThreadScheduling().capRealTimeCpu(kCeiling));
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_RTTIME, &limit), 0);
    // At most, not equal: a process may start with a lower limit already. RLIMIT_RTTIME counts
    // microseconds, so kCeiling.count() compares without conversion.
    EXPECT_LE(limit.rlim_max, static_cast<rlim_t>(kCeiling.count()));
    EXPECT_LE(limit.rlim_cur, limit.rlim_max);
}

}  // namespace
}  // namespace linux_priority
}  // namespace ostrel::os
