// Writes the time message after each of a few whole seconds to a serial
// device, through the message thread, for a consumer at the other end to read.
// Plays the pulse thread itself: no line is moved, each second's turn is
// handed on as a pulse that has left.
//
// usage: message_feeder <device> <seconds> <none|zda|rmc|zda+rmc> <trusted|untrusted>
//                       [<baud> [<GP|GN> [<LAT,LON>]]]
// Prints one line a message: "<outcome> <UTC second> <message_ns> <drain_ns>";
// exits 1 when the port or the speed is refused or a write fails.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "message/MessageFormat.h"
#include "message/MessageThread.h"
#include "os/linux/clock/LinuxUtcClock.h"
#include "os/linux/serial/LinuxSerialWriter.h"
#include "os/linux/serial/SerialPort.h"

namespace {

using namespace ostrel;

// The trust a test asks for, whatever this machine's clock is.
class StatedTrust : public os::KernelClock {
public:
    explicit StatedTrust(bool trusted) : trusted_(trusted) {}
    os::KernelClockState read() override {
        os::KernelClockState state;
        state.unsynchronized = !trusted_;
        return state;
    }

private:
    bool trusted_;
};

const char* outcomeWord(message::MessageOutcome outcome) {
    switch (outcome) {
        case message::MessageOutcome::Sent:
            return "sent";
        case message::MessageOutcome::Late:
            return "late";
        case message::MessageOutcome::Skipped:
            return "skipped";
        case message::MessageOutcome::WriteFailed:
            return "write-failed";
        case message::MessageOutcome::SpeedRefused:
            return "speed-refused";
    }
    return "?";
}

int usage() {
    std::fprintf(stderr,
                 "usage: message_feeder <device> <seconds> <none|zda|rmc|zda+rmc> <trusted|untrusted> "
                 "[<baud> [<GP|GN> [<LAT,LON>]]]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5 || argc > 8)
        return usage();
    const std::string device = argv[1];
    const int seconds = std::atoi(argv[2]);
    message::MessagePlan plan;
    const std::optional<message::Sentences> sentences = message::parseSentences(argv[3]);
    const std::string trust = argv[4];
    if (seconds <= 0 || !sentences || (trust != "trusted" && trust != "untrusted"))
        return usage();
    plan.format.sentences = *sentences;
    if (argc > 5) {
        const std::optional<std::uint32_t> baud = message::parseBaud(argv[5]);
        if (!baud)
            return usage();
        plan.baud = *baud;
    }
    if (argc > 6) {
        const std::optional<message::Talker> talker = message::parseTalker(argv[6]);
        if (!talker)
            return usage();
        plan.format.talker = *talker;
    }
    if (argc > 7) {
        plan.format.position = message::parsePosition(argv[7]);
        if (!plan.format.position)
            return usage();
    }

    const os::PortOpenResult port = os::linux_serial::openSerialDevice(device);
    if (port.error != 0) {
        std::fprintf(stderr, "message_feeder: %s: %s\n", device.c_str(), std::strerror(port.error));
        return 1;
    }
    os::linux_clock::LinuxUtcClock pulseClock;
    os::linux_clock::LinuxUtcClock messageClock;
    os::linux_serial::LinuxSerialWriter writer(messageClock);
    const os::SpeedResult speed = writer.setSpeed(port.handle, plan.baud);
    if (!speed.setTo(plan.baud)) {
        std::fprintf(stderr, "message_feeder: %s refused %u Bd (%s, read back %u)\n", device.c_str(), plan.baud,
                     std::strerror(speed.error), speed.readBack);
        return 1;
    }
    StatedTrust kernel(trust == "trusted");
    std::mutex mutex;
    bool failed = false;
    message::MessageThread thread({messageClock, kernel, writer}, nullptr);
    thread.start(plan, port.handle, [&](const message::MessageResult& result) {
        std::lock_guard lock(mutex);
        failed = failed || result.outcome == message::MessageOutcome::WriteFailed ||
                 result.outcome == message::MessageOutcome::SpeedRefused;
        std::printf("%s %lld %lld %lld\n", outcomeWord(result.outcome), static_cast<long long>(result.target.seconds),
                    static_cast<long long>(result.messageNs), static_cast<long long>(result.drainNs));
        std::fflush(stdout);
    });
    std::int64_t second = pulseClock.now().seconds + 1;
    for (int i = 0; i < seconds; ++i, ++second) {
        while (pulseClock.now().seconds < second)
            pulseClock.sleepUntil({second, 0});
        thread.follow(second * os::UtcSample::kNanosecondsPerSecond);
    }
    // The last message's delay and time on the line.
    pulseClock.sleepUntil({second, 0});
    thread.stop();
    os::linux_serial::closeSerialDevice(port.handle);
    return failed ? 1 : 0;
}
