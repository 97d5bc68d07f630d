// The latest of a value that one thread writes whole and another reads whole,
// handed over without a lock: three copies, one the writer fills, one the
// reader holds and one between them, swapped by a single atomic exchange.
// Neither side ever waits, allocates or sees a copy half written; a value
// published twice before the reader takes one is replaced by the second.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace ostrel::timing {

template <typename T>
class TripleBuffer {
public:
    explicit TripleBuffer(const T& initial = T{}) { slots_.fill(initial); }
    TripleBuffer(const TripleBuffer&) = delete;
    TripleBuffer& operator=(const TripleBuffer&) = delete;

    // Writer only (one thread at a time): `value` becomes the latest.
    void publish(const T& value) {
        slots_[back_] = value;
        back_ = middle_.exchange(back_ | kFresh, std::memory_order_acq_rel) & kIndex;
    }

    // Reader only (one thread at a time): the latest value published, or the
    // initial one before any. It stays as it is until the reader's next take().
    const T& take() {
        if ((middle_.load(std::memory_order_relaxed) & kFresh) != 0)
            front_ = middle_.exchange(front_, std::memory_order_acq_rel) & kIndex;
        return slots_[front_];
    }

private:
    // The middle copy's index, with kFresh while it holds a value the reader has not taken.
    static constexpr std::uint8_t kIndex = 3, kFresh = 4;

    std::array<T, 3> slots_;
    std::uint8_t back_ = 0;  // the writer's own
    alignas(64) std::atomic<std::uint8_t> middle_{1};
    alignas(64) std::uint8_t front_ = 2;  // the reader's own
};

}  // namespace ostrel::timing
