// The program's exit statuses, as --help lists them, all in one place: the
// headless run returns some of them and the entry points the rest.
#pragma once

namespace ostrel::headless {

// 0: ended normally.
inline constexpr int kExitNoDisplay = 1;        // no desktop session for the window
inline constexpr int kExitCheckFailed = 1;      // --check: at least one check failed
inline constexpr int kExitReportFailed = 1;     // --report: a file could not be read, is no pulse log,
                                                // or the picture could not be written
inline constexpr int kExitUsageError = 2;       // a command line that is refused
inline constexpr int kExitPortOpenFailed = 3;   // --headless: the port cannot be opened
inline constexpr int kExitPortSetupFailed = 4;  // --headless: DTR cannot be asserted on it
inline constexpr int kExitCountNotSent = 5;     // --headless --count: a place of the count got no pulse sent

}  // namespace ostrel::headless
