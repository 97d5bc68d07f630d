// Building the lists of durations (in µs) that the timing tables script.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <vector>

namespace ostrel::test {

// `times` copies of `us`.
inline std::vector<long> repeat(long us, std::size_t times) { return std::vector<long>(times, us); }

// The lists one after the other.
inline std::vector<long> join(std::initializer_list<std::vector<long>> parts) {
    std::vector<long> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

}  // namespace ostrel::test
