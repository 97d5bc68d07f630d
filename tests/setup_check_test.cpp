// The setup check's judgements, each a pure function of facts, on tables of the
// situations users meet; and the /proc readings they are built from.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "check/ClockCheck.h"
#include "check/DeviceChecks.h"
#include "check/FixFacts.h"
#include "check/LatencyCheck.h"
#include "check/PortCheck.h"
#include "check/PriorityCheck.h"
#include "os/linux/system/ProcText.h"

namespace ostrel {
namespace {

using check::Verdict;
using namespace std::chrono_literals;

// ---- /proc readings ---------------------------------------------------------------------

struct ParameterCase {
    // Becomes the last part of the test's name through the lambda at the end of the suite, so it
    // must be unique within the table and made of letters, digits and underscores only.
    const char* name;
    const char* commandLine;
    const char* parameter;
    // Empty covers three situations alike: the parameter is absent, it is given without "=", or it
    // stands after "--".
    const char* value;
};

class KernelParameter : public testing::TestWithParam<ParameterCase> {};

TEST_P(KernelParameter, IsReadAsTheKernelTakesIt) {
    EXPECT_EQ(os::linux_proc::kernelParameter(GetParam().commandLine, GetParam().parameter), GetParam().value);
}

// The rows pin the matching rules. The name must match up to its "=", so isolcpus_extra=1 does not
// answer for isolcpus, and of nohz_full=1 and nohz_full=1-3 the later one is returned. Some lines
// end in a newline, which must not become part of the value.
INSTANTIATE_TEST_SUITE_P(
    Cmdline, KernelParameter,
    testing::Values(ParameterCase{"Given", "quiet isolcpus=2-3 nohz_full=2-3\n", "isolcpus", "2-3"},
                    ParameterCase{"Absent", "quiet splash\n", "isolcpus", ""},
                    ParameterCase{"PrefixOfAnotherIsNotIt", "isolcpus_extra=1\n", "isolcpus", ""},
                    ParameterCase{"BareFormHasNoValue", "isolcpus nohz_full=1\n", "isolcpus", ""},
                    ParameterCase{"LastOfRepeatedWins", "nohz_full=1 nohz_full=1-3", "nohz_full", "1-3"},
                    ParameterCase{"AfterDoubleDashBelongsToInit", "quiet -- isolcpus=1", "isolcpus", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProcText, HypervisorFlagIsAWordOfTheFlagsLine) {
    using os::linux_proc::cpuReportsHypervisor;
    EXPECT_TRUE(cpuReportsHypervisor("processor\t: 0\nflags\t\t: fpu vme hypervisor lahf_lm\n"));
    // The word stands in the model name, outside the flags line, and must not count. The next case
    // has it only as the tail of a longer flag, which must not count either.
    EXPECT_FALSE(cpuReportsHypervisor("flags\t\t: fpu vme lahf_lm\nmodel name\t: hypervisor-brand CPU\n"));
    EXPECT_FALSE(cpuReportsHypervisor("flags\t\t: fpu nothypervisor\n"));
    EXPECT_FALSE(cpuReportsHypervisor(""));
}

TEST(ProcText, EffectiveCapabilityIsOneBitOfCapEff) {
    using os::linux_proc::hasEffectiveCapability;
    // Capability 23 is bit 23 of the mask, 1 << 23 = 0x800000. The mask 0x800000 below therefore
    // holds this capability alone, and 0x7fffff holds the 23 capabilities under it but not this
    // one.
    constexpr unsigned kCapSysNice = 23;
    EXPECT_TRUE(hasEffectiveCapability("CapInh:\t0000000000000000\nCapEff:\t000001ffffffffff\n", kCapSysNice));
    EXPECT_TRUE(hasEffectiveCapability("CapEff:\t0000000000800000\n", kCapSysNice));
    // The bounding set on the second line has the bit, but only the effective set says what the
    // process may do now.
    EXPECT_FALSE(hasEffectiveCapability("CapEff:\t00000000007fffff\nCapBnd:\t000001ffffffffff\n", kCapSysNice));
    EXPECT_FALSE(hasEffectiveCapability("CapPrm:\t000001ffffffffff\n", kCapSysNice));  // no CapEff line
    // A value that cannot be read as hexadecimal counts as not having the capability, as a missing
    // line does.
    EXPECT_FALSE(hasEffectiveCapability("CapEff:\tnot-hex\n", kCapSysNice));
}

TEST(ProcText, HoldersAreTheProcessesWithADescriptorOnTheDevice) {
    // Each entry pairs a process with the targets of its open descriptors. The last one holds
    // /dev/ttyACM01, which begins with the device's path but is another device, so a prefix
    // comparison would name it wrongly.
    const std::vector<os::linux_proc::ProcessDescriptors> processes{
        {{412, "ModemManager"}, {"/dev/null", "/dev/ttyACM0", "socket:[1234]"}},
        {{500, "bash"}, {"/dev/pts/1", "/dev/pts/1"}},
        {{611, "minicom"}, {"/dev/ttyACM0", "/dev/ttyACM0"}},  // two descriptors, named once
        {{700, "cat"}, {"/dev/ttyACM01"}},
    };
    // The holders come back in the order of the input, one entry for a process however many
    // descriptors it has on the device.
    const std::vector<os::ProcessInfo> expected{{412, "ModemManager"}, {611, "minicom"}};
    EXPECT_EQ(os::linux_proc::holdersFrom(processes, "/dev/ttyACM0"), expected);
    // The newline is removed and the rest kept. Linux cuts a command name to 15 characters, so
    // this is how systemd-timesyncd appears, and the clock rows further down use the cut form as
    // well.
    EXPECT_EQ(os::linux_proc::commandName("systemd-timesyn\n"), "systemd-timesyn");
}

// ---- The port refused -------------------------------------------------------------------

constexpr unsigned kDialout = 20;
// A group that does not own the device. Its number only has to differ from kDialout and from 0,
// which two of the permission rows use for root's group.
constexpr unsigned kUsers = 100;

// A USB adapter node: crw-rw---- root:dialout, as udev makes it.
check::PortFacts refusedUsbPort(int error) {
    // Every port test starts from these facts and changes only what its situation needs. Holders
    // and the two group lists are not filled in here, so a test that depends on them must set them
    // itself.
    check::PortFacts facts;
    facts.portName = "ttyUSB0";
    facts.devicePath = "/dev/ttyUSB0";
    facts.node.kind = os::PortNode::Kind::CharacterDevice;
    facts.node.canonicalPath = "/dev/ttyUSB0";
    facts.node.kernelName = "ttyUSB0";
    facts.node.mode = 0660;
    facts.node.groupId = kDialout;
    facts.node.groupName = "dialout";
    facts.node.ownerName = "root";
    // The two USB ids reappear in the udev rule expected by the ModemManager row, so changing them
    // here means changing that row too.
    facts.node.usbVendorId = "1a86";
    facts.node.usbProductId = "7523";
    // The failed step goes together with its errno: the permission rows pass EACCES and the busy
    // rows EBUSY.
    facts.opening = {run::PortOpening::Failure::Open, error};
    facts.groups.userName = "ada";
    facts.groups.dialout = kDialout;
    // The same pid as the holder in the row ThisProgramsOwnRun; the two must stay equal for that
    // row to describe this program's own run.
    facts.ownPid = 4242;
    return facts;
}

struct AccessCase {
    const char* name;
    // The groups the user has in /etc/group, against those the running login session holds. The
    // two differ when the user was added after logging in, and then the fix is a new login and not
    // another usermod.
    std::vector<unsigned> configured;
    std::vector<unsigned> session;
    unsigned mode;
    // Only the end of the finding is compared, as the test checks its beginning separately. The
    // fix is compared whole, since it is a line to be typed.
    std::string foundEnding;
    std::string fix;
    // Stands last with a default so that rows about the usual dialout device can leave it out;
    // only the rows for a device of root's group give it, as 0.
    unsigned group = kDialout;
};

class RefusedForPermission : public testing::TestWithParam<AccessCase> {};

TEST_P(RefusedForPermission, SaysWhichGroupAndWhatToType) {
    check::PortFacts facts = refusedUsbPort(EACCES);
    facts.groups.configured = GetParam().configured;
    facts.groups.session = GetParam().session;
    facts.node.mode = GetParam().mode;
    facts.node.groupId = GetParam().group;
    // The name has to follow the id, because the findings and fixes are expected to speak of the
    // group by name.
    facts.node.groupName = GetParam().group == 0 ? "root" : "dialout";
    const check::CheckLine line = check::portCheck(facts);
    EXPECT_EQ(line.verdict, Verdict::Fail);
    // The "c" is the first letter of a mode string such as crw-rw----, which marks a character
    // device.
    EXPECT_TRUE(line.found.starts_with("/dev/ttyUSB0: not allowed: it is c")) << line.found;
    EXPECT_TRUE(line.found.ends_with(GetParam().foundEnding)) << line.found;
    EXPECT_EQ(line.fix, GetParam().fix);
}

// The mode is looked at before membership. In 0640 the group digit is 4, read without write, so
// even a member is refused and the fix is a udev rule. In 0660 the group may do both, and the fix
// depends on which list lacks dialout. The commands after a udev rule include usermod only when
// the user is not yet in dialout.
INSTANTIATE_TEST_SUITE_P(
    Groups, RefusedForPermission,
    testing::Values(AccessCase{"NotInTheGroup",
                               {kUsers},
                               {kUsers},
                               0660,
                               "ada is not in group dialout",
                               "sudo usermod -aG dialout ada   (then log out and in again)"},
                    AccessCase{"OnlyThisLoginLacksIt",
                               {kUsers, kDialout},
                               {kUsers},
                               0660,
                               "ada is in group dialout in /etc/group, but this login session began before that",
                               "log out and in again (or, for this shell only: newgrp dialout)"},
                    // Joining the group would not help: the udev rule gives the device one that may.
                    AccessCase{"GroupMayNotWrite",
                               {kUsers, kDialout},
                               {kUsers, kDialout},
                               0640,
                               "ada is not its owner: the group may not read and write it, so only its owner root "
                               "may open it",
                               "/etc/udev/rules.d/60-ostrelo.rules: KERNEL==\"ttyUSB0\", GROUP=\"dialout\", "
                               "MODE=\"0660\"   (then: sudo udevadm trigger)"},
                    AccessCase{"OwnerOnlyAndNotInDialout",
                               {kUsers},
                               {kUsers},
                               0600,
                               "ada is not its owner: the group may not read and write it, so only its owner root "
                               "may open it",
                               "/etc/udev/rules.d/60-ostrelo.rules: KERNEL==\"ttyUSB0\", GROUP=\"dialout\", "
                               "MODE=\"0660\"   (then: sudo udevadm trigger; sudo usermod -aG dialout ada; log out "
                               "and in again)",
                               0},
                    // Root's group may read and write, but no one is told to join it.
                    AccessCase{"RootsGroupIsNeverToJoin",
                               {kUsers},
                               {kUsers},
                               0660,
                               "ada is not to join group root: only its owner root should open it as it stands",
                               "/etc/udev/rules.d/60-ostrelo.rules: KERNEL==\"ttyUSB0\", GROUP=\"dialout\", "
                               "MODE=\"0660\"   (then: sudo udevadm trigger; sudo usermod -aG dialout ada; log out "
                               "and in again)",
                               0}),
    [](const auto& info) { return std::string(info.param.name); });

struct HolderCase {
    const char* name;
    // May be empty: the port is busy, yet no holder could be found. The finding must then still
    // say "in use by" something, and the fix turns to a command run with sudo.
    std::vector<os::ProcessInfo> holders;
    std::string foundEnding;
    std::string fix;
};

class RefusedAsBusy : public testing::TestWithParam<HolderCase> {};

TEST_P(RefusedAsBusy, NamesTheHolderAndWhatKeepsItOff) {
    // The permission facts stay as they are, with no groups set, so these rows also show that a
    // busy port is not reported as a forbidden one.
    check::PortFacts facts = refusedUsbPort(EBUSY);
    facts.holders = GetParam().holders;
    const check::CheckLine line = check::portCheck(facts);
    EXPECT_EQ(line.verdict, Verdict::Fail);
    EXPECT_TRUE(line.found.starts_with("/dev/ttyUSB0: in use by ")) << line.found;
    EXPECT_TRUE(line.found.ends_with(GetParam().foundEnding)) << line.found;
    EXPECT_EQ(line.fix, GetParam().fix);
}

// The advice depends on who holds the port. A service that claims ports by itself is kept off for
// good, by a udev rule or by masking it, while an ordinary program is only to be closed. With
// several holders the finding names them all, but the kill command takes the first: 3001 out of
// 3001 and 3002.
INSTANTIATE_TEST_SUITE_P(
    Holders, RefusedAsBusy,
    testing::Values(
        HolderCase{"ModemManagerGetsAUdevRuleForThisAdapter",
                   {{812, "ModemManager"}},
                   "ModemManager (pid 812), which takes modem-like ports",
                   "/etc/udev/rules.d/60-ostrelo.rules: ATTRS{idVendor}==\"1a86\", ATTRS{idProduct}==\"7523\", "
                   "ENV{ID_MM_DEVICE_IGNORE}=\"1\"   (then: sudo udevadm trigger; or: sudo systemctl disable --now "
                   "ModemManager.service)"},
        HolderCase{"BrlttyIsMasked",
                   {{90, "brltty"}},
                   "brltty (pid 90), the braille display service, which claims USB serial adapters",
                   "sudo systemctl mask --now brltty.service brltty-udev.service"},
        HolderCase{"ThisProgramsOwnRun",
                   {{4242, "ostrelo"}},
                   "ostrelo (pid 4242): this program's own run",
                   "Stop the run, then check again"},
        HolderCase{"AnyOtherProgram",
                   {{3001, "minicom"}, {3002, "cat"}},
                   "minicom (pid 3001), cat (pid 3002)",
                   "close that program, or: kill 3001"},
        HolderCase{"NoneThisUserMaySee", {}, "a process this user may not look at", "sudo fuser -v /dev/ttyUSB0"}),
    [](const auto& info) { return std::string(info.param.name); });

// Check setup… while the window pulses: the port the run holds is its own, not a failure.
TEST(PortCheck, ThePortThisRunDrivesIsNamedAsSuchAndPasses) {
    // Only the description of the node is wanted from the helper. The next line replaces the
    // opening it filled in, so that no failed step is left in the facts.
    check::PortFacts facts = refusedUsbPort(0);
    facts.opening = {};
    // This flag alone accounts for the pass: no holder is listed and no group is set, so nothing
    // else in the facts speaks for the port.
    facts.heldByThisRun = true;
    const check::CheckLine line = check::portCheck(facts);
    EXPECT_EQ(line.verdict, Verdict::Ok);
    EXPECT_TRUE(line.found.ends_with("is this window's run's port: the run drives it, so it is not tried again"))
        << line.found;
    EXPECT_EQ(line.fix, "");
}

// ---- Priority ---------------------------------------------------------------------------

struct PriorityCase {
    const char* name;
    // Kind, then the level reached (a SCHED_FIFO priority or a nice value), then whether
    // RealtimeKit granted it.
    os::PriorityGrant grant;
    // The RLIMIT_RTPRIO value, then whether the process has CAP_SYS_NICE. They explain the route
    // of a grant: 99 with the capability is put down to CAP_SYS_NICE, and 40 with a limit of 40 to
    // the limit.
    os::SchedulingLimits limits;
    Verdict verdict;
    std::string found;
};

class PriorityRoute : public testing::TestWithParam<PriorityCase> {};

TEST_P(PriorityRoute, NamesWhatWasGrantedAndHow) {
    const check::CheckLine line = check::priorityCheck(GetParam().grant, GetParam().limits, "ada");
    EXPECT_EQ(line.verdict, GetParam().verdict);
    EXPECT_EQ(line.found, GetParam().found);
    // The fix is taken from realTimeFix and not written out in the rows, so this checks that a
    // warning carries that advice and a pass carries none. The wording of the advice itself is not
    // tested here.
    EXPECT_EQ(line.fix, GetParam().verdict == Verdict::Ok ? "" : check::realTimeFix("ada"));
}

using Kind = os::PriorityGrant::Kind;
// Only a real-time grant passes. Nice -11 does raise the thread, but it is still a warning, with
// the limit and the missing capability named so that the user can see why there was no more.
INSTANTIATE_TEST_SUITE_P(
    Routes, PriorityRoute,
    testing::Values(
        PriorityCase{"Capability",
                     {Kind::RealTime, 99, false},
                     {0, true},
                     Verdict::Ok,
                     "the pulse thread gets SCHED_FIFO 99 by CAP_SYS_NICE"},
        PriorityCase{"ResourceLimit",
                     {Kind::RealTime, 40, false},
                     {40, false},
                     Verdict::Ok,
                     "the pulse thread gets SCHED_FIFO 40 by RLIMIT_RTPRIO 40"},
        PriorityCase{"RealtimeKit",
                     {Kind::RealTime, 20, true},
                     {0, false},
                     Verdict::Ok,
                     "the pulse thread gets SCHED_FIFO 20 by RealtimeKit on the system bus"},
        PriorityCase{"NiceOnly",
                     {Kind::Nice, -11, true},
                     {0, false},
                     Verdict::Warn,
                     "not real-time: the pulse thread gets only nice -11 from RealtimeKit (RLIMIT_RTPRIO 0, no "
                     "CAP_SYS_NICE): other programs can delay its edge"},
        PriorityCase{"Nothing",
                     {Kind::None, 0, false},
                     {0, false},
                     Verdict::Warn,
                     "not real-time and not raised (RLIMIT_RTPRIO 0, no CAP_SYS_NICE, no RealtimeKit): other "
                     "programs can delay its edge"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Clock ------------------------------------------------------------------------------

struct ClockCase {
    const char* name;
    os::KernelClockState state;
    // The processes running on the machine, by their kernel names. The check has to pick the time
    // service out of them, as the row with systemd beside chronyd shows.
    std::vector<os::ProcessInfo> running;
    Verdict verdict;
    std::string foundEnding;
    std::string fix;
};

// Both errors are in microseconds. The TAI offset defaults to 0, which the finding words as "not
// set". It comes after the leap state, so a row that gives an offset must spell out Leap::None
// first.
os::KernelClockState clockState(bool unsynchronized, std::int64_t maxErrorUs, std::int64_t estErrorUs,
                                os::KernelClockState::Leap leap = os::KernelClockState::Leap::None,
                                std::int64_t taiOffsetSeconds = 0) {
    os::KernelClockState state;
    state.taiOffsetSeconds = taiOffsetSeconds;
    state.unsynchronized = unsynchronized;
    state.maxErrorUs = maxErrorUs;
    state.estErrorUs = estErrorUs;
    state.leap = leap;
    return state;
}

class ClockDiscipline : public testing::TestWithParam<ClockCase> {};

TEST_P(ClockDiscipline, WarnsWhenNothingOrTooLittleKeepsIt) {
    const check::CheckLine line = check::clockCheck(GetParam().state, GetParam().running);
    EXPECT_EQ(line.verdict, GetParam().verdict);
    EXPECT_TRUE(line.found.ends_with(GetParam().foundEnding)) << line.found;
    EXPECT_EQ(line.fix, GetParam().fix);
}

// The errors are printed in a unit that suits their size: 80 stays 80 µs, 12'500 becomes 12.5 ms
// and 16'000'000 becomes 16.0 s. Being synchronized is not enough to pass: a maximum error of 250
// ms still warns, while 12.5 ms does not. The fix follows the cause: install a service, ask the
// one that runs for its status, or change to a closer one.
INSTANTIATE_TEST_SUITE_P(
    States, ClockDiscipline,
    testing::Values(
        ClockCase{"ChronyKeepsItClose",
                  clockState(false, 12'500, 80, os::KernelClockState::Leap::None, 37),
                  {{1, "systemd"}, {377, "chronyd"}},
                  Verdict::Ok,
                  "synchronized, maximum error 12.5 ms, estimated error 80 µs, TAI offset 37 s, time service: chronyd",
                  ""},
        ClockCase{"NoServiceAtAll",
                  clockState(true, 16'000'000, 16'000'000),
                  {{1, "systemd"}},
                  Verdict::Warn,
                  "maximum error 16.0 s, estimated error 16.0 s, TAI offset not set, time service: none: nothing keeps "
                  "the clock on UTC",
                  "sudo apt-get install chrony"},
        ClockCase{"TimesyncdNotYetSynchronized",
                  clockState(true, 16'000'000, 16'000'000),
                  {{290, "systemd-timesyn"}},
                  Verdict::Warn,
                  "time service: systemd-timesyncd: the service has not synchronized the clock (yet)",
                  "timedatectl timesync-status"},
        ClockCase{"TimesyncdLeavesALargeError",
                  clockState(false, 250'000, 3'000),
                  {{290, "systemd-timesyn"}},
                  Verdict::Warn,
                  "the error is large for edges on the second",
                  "sudo apt-get install chrony   (it keeps the clock closer than systemd-timesyncd)"},
        ClockCase{"LeapSecondArmedIsTold",
                  clockState(false, 1'000, 10, os::KernelClockState::Leap::InsertArmed),
                  {{377, "ptp4l"}},
                  Verdict::Ok,
                  "a leap second is to be inserted at the end of this UTC day",
                  ""}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Wake-up latency --------------------------------------------------------------------

TEST(WakeLatency, PercentilesAreNearestRankOfTheMeasuredWakeUps) {
    // Filled with 100 µs down to 1 µs, one of each, so that rank and value are the same number.
    std::vector<std::chrono::nanoseconds> lateness;
    for (int i = 100; i >= 1; --i)  // out of order, as nothing promises they come sorted
        lateness.push_back(std::chrono::microseconds(i));
    const auto summary = check::summarizeWakeLatency(lateness);
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->wakeUps, 100u);
    // Nearest rank picks a measured value: of 100 samples the 50th smallest is 50 µs and the 99th
    // is 99 µs. A median that interpolates would give 50.5 µs, which was never measured.
    EXPECT_EQ(summary->p50, 50us);
    EXPECT_EQ(summary->p99, 99us);
    EXPECT_EQ(summary->max, 100us);
    // With no wake-ups there is no summary at all, rather than one full of zeros that would look
    // like a perfect machine.
    EXPECT_FALSE(check::summarizeWakeLatency({}));
}

TEST(WakeLatency, WarnsOnlyWhenWakeUpsOutgrowTheLargestGuard) {
    const os::PriorityGrant realTime{Kind::RealTime, 99, false};
    // The first field says whether this is a virtual machine. It changes the advice: dedicated
    // cores from the host here, kernel parameters for the other machine below.
    const os::MachineFacts vm{true, "", ""};
    // The count and the median are fixed, so the cases differ only in the 99th percentile and the
    // maximum.
    const auto summary = [](std::chrono::nanoseconds p99, std::chrono::nanoseconds max) {
        return check::WakeLatencySummary{2000, 40us, p99, max};
    };
    EXPECT_EQ(check::latencyCheck(summary(300us, 900us), realTime, vm, "fix").verdict, Verdict::Ok);
    // A maximum of 9 ms still passes and 17.4 ms does not, so the largest guard lies somewhere
    // between them.
    EXPECT_EQ(check::latencyCheck(summary(3ms, 9ms), realTime, vm, "fix").verdict, Verdict::Ok);
    // One wake-up past the largest guard makes its edge late: the verdict says so, whatever the p99.
    const check::CheckLine once = check::latencyCheck(summary(300us, 17'400us), realTime, {false, "", ""}, "fix");
    // The 99th percentile is the same 300 µs as in the first passing case; the maximum alone turns
    // the verdict.
    EXPECT_EQ(once.verdict, Verdict::Warn);
    EXPECT_NE(once.found.find("max 17.4 ms"), std::string::npos) << once.found;
    EXPECT_NE(once.found.find("an edge behind such a wake-up is late"), std::string::npos) << once.found;
    EXPECT_NE(once.fix.find("isolcpus=1 nohz_full=1"), std::string::npos) << once.fix;
    EXPECT_NE(once.fix.find("keep the machine idle"), std::string::npos) << once.fix;
    const check::CheckLine late = check::latencyCheck(summary(12ms, 30ms), realTime, vm, "fix");
    EXPECT_EQ(late.verdict, Verdict::Warn);
    EXPECT_EQ(late.fix, "give the virtual machine dedicated cores, or run on the host");
    // Not real-time: that comes first.
    EXPECT_EQ(check::latencyCheck(summary(12ms, 30ms), {}, vm, "the priority fix").fix, "the priority fix");
    // No measurement gives a warning and not a pass, since nothing has shown that the wake-ups are
    // in time.
    EXPECT_EQ(check::latencyCheck(std::nullopt, realTime, vm, "fix").verdict, Verdict::Warn);
}

// ---- Fix lines fitted to the machine ------------------------------------------------------

struct FixCase {
    const char* name;
    bool root;
    // The commands that exist on the pretended machine. Whatever is not listed is missing, sudo
    // included.
    std::vector<std::string> installed;
    std::string fix;
    // The fix as the user should see it once it has been adapted to root or not, and to the
    // commands at hand.
    std::string fitted;
};

class FittedFix : public testing::TestWithParam<FixCase> {};

TEST_P(FittedFix, NamesOnlyCommandsThatRunHere) {
    check::FixFacts facts;
    facts.root = GetParam().root;
    // The lambda keeps its own copy of the list, so facts can be used without relying on the
    // lifetime of the test's parameter.
    facts.hasCommand = [installed = GetParam().installed](const std::string& command) {
        return std::find(installed.begin(), installed.end(), command) != installed.end();
    };
    // The second line has no fix. It must come out empty too, without an install command or a note
    // about root added to it.
    check::CheckReport report{{{"port", Verdict::Fail, "found", GetParam().fix}, {"clock", Verdict::Ok, "ok", ""}}};
    check::fitFixes(report, facts);
    EXPECT_EQ(report.lines[0].fix, GetParam().fitted);
    EXPECT_EQ(report.lines[1].fix, "");
}

// Root loses the sudo in front, and a user without sudo gets a note instead. A missing command is
// preceded by the install of its package, whose name can differ: aplay comes from alsa-utils and
// setcap from libcap2-bin. In the last row nothing is listed as installed, yet neither apt-get nor
// the package name chrony is taken for a missing command.
INSTANTIATE_TEST_SUITE_P(
    Machines, FittedFix,
    testing::Values(
        FixCase{"UserWithSudo", false, {"sudo", "fuser"}, "sudo fuser -v /dev/x", "sudo fuser -v /dev/x"},
        FixCase{"RootHasNoSudoInFront", true, {"fuser"}, "sudo fuser -v /dev/x", "fuser -v /dev/x"},
        FixCase{"UserWithoutSudoIsToldToBeRoot",
                false,
                {"fuser"},
                "sudo fuser -v /dev/x",
                "fuser -v /dev/x   (as root: sudo is not installed)"},
        FixCase{"AMissingCommandIsInstalledFirst",
                true,
                {},
                "aplay -L   (lists the devices that play)",
                "apt-get install alsa-utils; then: aplay -L   (lists the devices that play)"},
        FixCase{"AMissingCommandForAUserWithSudo",
                false,
                {"sudo"},
                "sudo setcap cap_sys_nice+ep $(command -v ostrelo)",
                "sudo apt-get install libcap2-bin; then: sudo setcap cap_sys_nice+ep $(command -v ostrelo)"},
        FixCase{"APackageNameIsNoCommand", true, {}, "sudo apt-get install chrony", "apt-get install chrony"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SoundCheck, NamesAMachineWithoutSoundAndOnlyCommandsThatApply) {
    check::FixFacts facts;
    facts.soundHardware = false;
    // The first argument says whether the sound device opened: false warns here, and the last call
    // of this test passes true and gets Ok.
    const check::CheckLine none = check::soundCheck(false, "default", facts);
    EXPECT_EQ(none.verdict, Verdict::Warn);
    EXPECT_NE(none.found.find("this machine has no sound device (/dev/snd is absent)"), std::string::npos)
        << none.found;
    // Listing the devices that play is no help on a machine that has none, so the command must not
    // be offered.
    EXPECT_EQ(none.fix.find("aplay"), std::string::npos) << none.fix;

    // The same facts are changed one field at a time from here on, so each answer differs from the
    // one before for a single reason.
    facts.soundHardware = true;
    facts.userBus = false;  // logged in over ssh, or a service: systemctl --user cannot connect
    EXPECT_EQ(check::soundCheck(false, "default", facts).fix, "aplay -L   (lists the devices that play)");
    facts.userBus = true;
    EXPECT_EQ(check::soundCheck(false, "default", facts).fix,
              "aplay -L   (lists the devices that play); systemctl --user restart pipewire wireplumber");
    EXPECT_EQ(check::soundCheck(true, "default", facts).verdict, Verdict::Ok);
}

// ---- The two layouts --------------------------------------------------------------------

TEST(ReportLayout, TheJsonParsesAndSaysWhatTheTextSays) {
    // The quotation marks in two of the findings are there to break a JSON writer that does not
    // escape them; the text layout must show them unchanged.
    const check::CheckReport report{{{"port", Verdict::Fail, "/dev/ttyUSB0: in use by \"quoted\" (pid 1)", "kill 1"},
                                     {"clock", Verdict::Warn, "not synchronized", "sudo apt-get install chrony"},
                                     {"sound", Verdict::Ok, "the sound device \"default\" opens", ""}}};
    QJsonParseError error{};
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromStdString(check::reportJson(report)), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    EXPECT_TRUE(document.object().value("failed").toBool());
    const QJsonArray checks = document.object().value("checks").toArray();
    // An assertion, so that a wrong count stops the test here and the comparison of the rebuilt
    // text below need not explain it.
    ASSERT_EQ(checks.size(), 3);

    // The text, line by line, from what the JSON holds.
    std::string fromJson;
    for (const auto& value : checks) {
        const QJsonObject check = value.toObject();
        fromJson += check.value("verdict").toString().toStdString() + "|" +
                    check.value("check").toString().toStdString() + "|" +
                    check.value("found").toString().toStdString() + "\n";
        // A line without a fix has no "fix" key at all. If the key were written with an empty
        // value, the rebuilt text would gain an extra "fix: " line after the sound check.
        if (check.contains("fix"))
            fromJson += "fix: " + check.value("fix").toString().toStdString() + "\n";
    }
    EXPECT_EQ(fromJson,
              "fail|port|/dev/ttyUSB0: in use by \"quoted\" (pid 1)\nfix: kill 1\n"
              "warn|clock|not synchronized\nfix: sudo apt-get install chrony\n"
              "ok|sound|the sound device \"default\" opens\n");
    // Pins the columns: the verdict fills 5 characters and the check's name 9, blanks included, so
    // findings start after 14 characters. The fix is indented by the same 14 and stands right
    // under its finding.
    EXPECT_EQ(check::reportText(report),
              "fail port     /dev/ttyUSB0: in use by \"quoted\" (pid 1)\n"
              "              fix: kill 1\n"
              "warn clock    not synchronized\n"
              "              fix: sudo apt-get install chrony\n"
              "ok   sound    the sound device \"default\" opens\n");
}

}  // namespace
}  // namespace ostrel
