// The recording serial line of the benchmark.
#include "bench/RecordingLine.h"

#include <cerrno>

#include "os/linux/serial/SerialPort.h"

namespace ostrel::bench {

RecordingLine::RecordingLine(std::size_t capacity, std::size_t probeCapacity)
    : calls_(std::make_unique<DtrCall[]>(capacity)),  // value-initialised: every page written
      capacity_(capacity),
      probeTimes_(std::make_unique<std::int64_t[]>(probeCapacity)),
      probeCapacity_(probeCapacity) {}

std::string RecordingLine::devicePath(const std::string& portName) const {
    return os::linux_serial::devicePathForPort(portName);
}

os::PortOpenResult RecordingLine::open(const std::string& portName) {
    if (portName != kPortName)
        return {os::INVALID_HANDLE_VALUE, ENOENT};
    return {kHandle, 0};
}

os::PortOpenResult RecordingLine::openAndAssert(const std::string& portName) {
    if (portName != kPortName)
        return {os::INVALID_HANDLE_VALUE, ENOENT};
    asserted_ = false;  // recorded as the assert it is
    record(kHandle, true);
    return {kHandle, 0};
}

int RecordingLine::probeLines(os::PortHandle port) {
    if (probes_ < probeCapacity_) {
        timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        probeTimes_[probes_] = nanosecondsOf(now);
    }
    // Counts on past the room: with room for 2, a third probe makes probes() 3 while probeTimes()
    // still spans 2, the smaller of the two.
    ++probes_;
    return port == kHandle ? 0 : EBADF;
}

int RecordingLine::record(os::PortHandle port, bool asserted) {
    timespec entered;
    clock_gettime(CLOCK_REALTIME, &entered);
    if (asserted == asserted_) {
        // A call that moves nothing on the wire is no edge.
        ++restCalls_;
        return port == kHandle ? 0 : EBADF;
    }
    asserted_ = asserted;
    DtrCall* slot = count_ < capacity_ ? &calls_[count_++] : nullptr;
    if (!slot)
        ++dropped_;
    timespec returned;
    clock_gettime(CLOCK_REALTIME, &returned);
    if (slot)
        *slot = {entered, returned, asserted};
    return port == kHandle ? 0 : EBADF;
}

}  // namespace ostrel::bench
