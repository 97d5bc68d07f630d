// Two day files of the pulse log with known figures: a day boundary, a damaged
// row, a foreign row, a port loss and its return, a failed call, misses (one with
// a word in place of "ok") and a held edge.
#pragma once

namespace ostrel::test {

inline constexpr const char* kFirstDay =
    "utc_time,kind,lateness_ns,lateness_of,ioctl_ns,result\n"
    "2026-12-15T23:59:57.950000Z,pretrig,2000,completion,3000,ok\n"
    "2026-12-15T23:59:58.000000Z,edge,1000,completion,3000,ok\n"
    "2026-12-15T23:59:58.950000Z,pretrig,4000,completion,3000,ok\n"
    "2026-12-15T23:59:59.000000Z,edge,3000,completion,3000,ok\n"
    "2026-12-15T23:59:59.950000Z,missed-pretrig,,,,ok\n"
    "2026-12-15T23:59:5";  // cut off by a full disk

inline constexpr const char* kSecondDay =
    "utc_time,kind,lateness_ns,lateness_of,ioctl_ns,result\n"
    "2026-12-16T00:00:00.000000Z,edge,2000000,completion,3000,ok\n"
    "2026-12-16T00:00:01.000000Z,edge,-5000,entry,,ok\n"
    "2026-12-16T00:00:02.000000Z,port-lost,,,,EIO\n"
    "2026-12-16T00:00:02.000000Z,edge,7000,completion,,EIO\n"
    "2026-12-16T00:00:03.000000Z,reopen,,,,ENOENT\n"
    "2026-12-16T00:00:04.000000Z,missed-edge,,,,missed\n"
    "2026-12-16T00:00:05.000000Z,port-back,,,,ok\n"
    "2026-12-16T00:00:06.000000Z,held-edge,,,,ok\n"
    "2026-12-16T00:00:07.000000Z,edge,4000,completion,3000,ok\n"
    "2026-12-16T00:00:08.000000Z,sparkle,1,2,3,ok\n";

// A day with a loopback: three pulses seen on the wire, one not (no-echo), and a
// row written before the loopback was on.
inline constexpr const char* kLoopbackDay =
    "utc_time,kind,lateness_ns,lateness_of,ioctl_ns,result,period_ns,set_width_ns,wire_width_ns,message_ns,"
    "learning,places,echo_ns,utc_bound_ns\n"
    "2026-12-17T08:00:00.000000Z,edge,2000,completion,3000,ok,1000000000,0,\n"
    "2026-12-17T08:00:01.000000Z,edge,2000,completion,3000,ok,1000000000,0,,,0,,1300000,2300000\n"
    "2026-12-17T08:00:02.000000Z,edge,2000,completion,3000,ok,1000000000,0,,,0,,1100000,2100000\n"
    "2026-12-17T08:00:03.000000Z,edge,2000,completion,3000,no-echo,1000000000,0,,,0,,,\n"
    "2026-12-17T08:00:04.000000Z,edge,2000,completion,3000,ok,1000000000,0,,,0,,1200000,2200000\n";

}  // namespace ostrel::test
