// A pulse's lateness as a user reads it: how far from its second, and on which side.
#pragma once

#include <cstdint>
#include <string>

namespace ostrel::status {

// 400 ns -> "0.4 µs after", -1234 ns -> "1.2 µs before", 1'900'000 ns -> "1.9 ms after";
// under 0.05 µs either way -> "on time". Rounded half away from zero: one decimal
// below 1 ms, then in ms with one decimal.
std::string latenessWords(std::int64_t latenessNs);

}  // namespace ostrel::status
