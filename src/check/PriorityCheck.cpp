// Names the route to real-time priority, or the line that opens one.
#include "check/PriorityCheck.h"

#include "text/PriorityGrantName.h"

namespace ostrel::check {

// Words a thread's priority grant as one report line. A real-time grant returns early as Ok with
// the route that gave it; a nice value or no raise goes on to Warn, quotes the rlimit and takes
// its remedy from realTimeFix, whose text runSetupCheck also hands to latencyCheck.
std::string realTimeFix(const std::string& userName) {
    return "/etc/security/limits.d/60-ostrelo.conf: " + userName +
           " - rtprio 99   (then log out and in again; or: sudo setcap cap_sys_nice+ep $(command -v ostrelo))";
}

CheckLine priorityCheck(const os::PriorityGrant& grant, const os::SchedulingLimits& limits,
                        const std::string& userName) {
    CheckLine line{"priority", Verdict::Ok, {}, {}};
    using Kind = os::PriorityGrant::Kind;
    if (grant.kind == Kind::RealTime) {
        std::string route;
        // The order decides which route is named: RealtimeKit wins even when the process also
        // holds CAP_SYS_NICE, and the rlimit is named only when neither of those applies.
        if (grant.viaRealtimeKit)
            route = "RealtimeKit on the system bus";
        else if (limits.capSysNice)
            route = "CAP_SYS_NICE";
        else
            route = "RLIMIT_RTPRIO " +
                    (limits.realTimePriorityLimit ? std::to_string(*limits.realTimePriorityLimit) : "unlimited");
        line.found = "the pulse thread gets " + text::priorityGrantName(grant) + " by " + route;
        return line;
    }
    line.verdict = Verdict::Warn;
    // An empty optional reads as "unlimited", so it is tested before being dereferenced; a limit
    // of 0 is a value and prints as "RLIMIT_RTPRIO 0".
    const std::string limit =
        "RLIMIT_RTPRIO " + (limits.realTimePriorityLimit ? std::to_string(*limits.realTimePriorityLimit) : "unlimited");
    if (grant.kind == Kind::Nice)
        line.found = "not real-time: the pulse thread gets only " + text::priorityGrantName(grant) +
                     (grant.viaRealtimeKit ? " from RealtimeKit" : "") + " (" + limit +
                     ", no CAP_SYS_NICE): other programs can delay its edge";
    else
        line.found = "not real-time and not raised (" + limit +
                     ", no CAP_SYS_NICE, no RealtimeKit): other programs can delay its edge";
    line.fix = realTimeFix(userName);
    return line;
}

}  // namespace ostrel::check
