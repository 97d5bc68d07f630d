// The program's exit statuses, as --help lists them. 0: ended normally, 1: no display for the window.
#pragma once

namespace ostrel::headless {

inline constexpr int kExitUsageError = 2;       // a command line that is refused
inline constexpr int kExitPortOpenFailed = 3;   // --headless: the port cannot be opened
inline constexpr int kExitPortSetupFailed = 4;  // --headless: DTR cannot be asserted on it

}  // namespace ostrel::headless
