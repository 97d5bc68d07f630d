// The echo readers and the pairing on a real port, for the wire rig's guest: pulses
// DTR, reads the echoes on a thread of their own by the method asked for, pairs them
// with the edges and says what came back.
// Usage: echo_probe DEVICE pps|wait|auto dcd|dsr|cts PULSES all|none
// "all": every edge must come back, each pulse with its width on the wire; "none": no
// edge may (the plug pulled). Exit status 0 when that held, 1 otherwise.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "os/linux/serial/LinuxLineEchoes.h"
#include "os/linux/serial/ModemWaitEchoReader.h"
#include "os/linux/serial/PpsEchoReader.h"
#include "timing/EchoPairing.h"

namespace {

using namespace std::chrono_literals;
using ostrel::os::EchoInput;
using ostrel::os::EchoMethod;
using ostrel::os::EchoReader;
using ostrel::os::EchoWait;
using ostrel::os::LineEcho;

constexpr auto kWindow = 100ms;  // generous: the emulator echoes about 1.3 ms after the call, later under load
constexpr auto kWidth = 30ms;
constexpr auto kPeriod = 200ms;
constexpr auto kReadersStart = 1s;

std::int64_t nowNs() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

const char* methodName(EchoMethod method) {
    return method == EchoMethod::PpsLineDiscipline ? "the PPS line discipline" : "TIOCMIWAIT";
}

std::unique_ptr<EchoReader> makeReader(int port, const std::string& device, const std::string& method,
                                       EchoInput input) {
    int error = 0;
    std::string why;
    if (method == "pps") {
        auto reader = ostrel::os::linux_serial::PpsEchoReader::attach(port, device, error, why);
        if (!reader)
            std::fprintf(stderr, "echo_probe: %s\n", why.c_str());
        return reader;
    }
    if (method == "wait") {
        auto reader = ostrel::os::linux_serial::ModemWaitEchoReader::attach(port, input, error);
        if (!reader)
            std::fprintf(stderr, "echo_probe: no modem-line wait: %s\n", std::strerror(error));
        return reader;
    }
    ostrel::os::linux_serial::LinuxLineEchoes echoes;
    auto opening = echoes.open(port, device, input);
    if (!opening.fallbackReason.empty())
        std::printf("echo_probe: %s\n", opening.fallbackReason.c_str());
    if (!opening.reader)
        std::fprintf(stderr, "echo_probe: no echo reader: %s\n", std::strerror(opening.error));
    return std::move(opening.reader);
}

struct Event {
    std::int64_t atNs;
    bool isCall;
    ostrel::timing::EdgeCall call;
    LineEcho echo;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: echo_probe DEVICE pps|wait|auto dcd|dsr|cts PULSES all|none\n");
        return 1;
    }
    const std::string device = argv[1];
    const std::string method = argv[2];
    const std::string inputName = argv[3];
    const int pulses = std::atoi(argv[4]);
    const bool expectAll = std::string(argv[5]) == "all";
    const EchoInput input = inputName == "dsr" ? EchoInput::Dsr : inputName == "cts" ? EchoInput::Cts : EchoInput::Dcd;

    const int port = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (port < 0) {
        std::fprintf(stderr, "echo_probe: cannot open %s: %s\n", device.c_str(), std::strerror(errno));
        return 1;
    }
    // Opening raised DTR and RTS: their echoes are over before the reader begins.
    std::this_thread::sleep_for(kPeriod);
    std::unique_ptr<EchoReader> reader = makeReader(port, device, method, input);
    if (!reader)
        return 1;
    std::printf("echo_probe: %s on %s\n", methodName(reader->method()), inputName.c_str());

    std::mutex mutex;
    std::vector<Event> events;
    std::atomic<bool> stop{false};
    int readFailure = 0;
    std::thread echoThread([&] {
        while (!stop.load()) {
            const EchoWait wait = reader->next(100ms);
            if (wait.outcome == EchoWait::Outcome::Failed) {
                readFailure = wait.error;
                return;
            }
            if (wait.outcome == EchoWait::Outcome::Echo) {
                const std::lock_guard lock(mutex);
                events.push_back({wait.echo.utcNs, false, {}, wait.echo});
            }
        }
    });

    const int dtr = TIOCM_DTR;
    ::ioctl(port, TIOCMBIS, &dtr);  // the rest, asserted
    // Time for another reader of the same PPS device, started as it appears, to begin.
    std::this_thread::sleep_for(kReadersStart);
    for (int pulse = 1; pulse <= pulses; ++pulse) {
        for (const bool leading : {true, false}) {
            const std::int64_t callNs = nowNs();
            if (::ioctl(port, leading ? TIOCMBIC : TIOCMBIS, &dtr) != 0) {
                std::fprintf(stderr, "echo_probe: DTR cannot move: %s\n", std::strerror(errno));
                stop = true;
                echoThread.join();
                return 1;
            }
            {
                const std::lock_guard lock(mutex);
                events.push_back(
                    {callNs, true, {static_cast<std::uint64_t>(pulse), leading, !leading, callNs, callNs}, {}});
            }
            std::this_thread::sleep_for(leading ? kWidth : kPeriod - kWidth);
        }
    }
    std::this_thread::sleep_for(kPeriod);
    stop = true;
    echoThread.join();
    if (readFailure != 0) {
        std::fprintf(stderr, "echo_probe: reading the echo failed: %s\n", std::strerror(readFailure));
        return 1;
    }

    // The pairing sees the calls and the echoes in the order of their times.
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.atNs < b.atNs; });
    ostrel::timing::EchoPairing pairing(kWindow);
    for (const Event& event : events) {
        pairing.expire(event.atNs);
        if (event.isCall)
            pairing.called(event.call);
        else
            pairing.echoed(event.echo);
    }
    pairing.expire(nowNs());
    int widths = 0;
    for (const auto& edge : pairing.takeDecided()) {
        if (edge.echoed)
            std::printf("  pulse %llu %s edge: echo %+.3f ms after the call\n",
                        static_cast<unsigned long long>(edge.call.pulse), edge.call.leading ? "leading" : "trailing",
                        static_cast<double>(edge.echoNs()) / 1e6);
        else
            std::printf("  pulse %llu %s edge: no-echo\n", static_cast<unsigned long long>(edge.call.pulse),
                        edge.call.leading ? "leading" : "trailing");
        if (edge.wireWidthNs) {
            ++widths;
            std::printf("  pulse %llu width on the wire %.3f ms\n", static_cast<unsigned long long>(edge.call.pulse),
                        static_cast<double>(*edge.wireWidthNs) / 1e6);
        }
    }
    const auto& tally = pairing.tally();
    const auto edges = static_cast<std::uint64_t>(2 * pulses);
    std::printf(
        "echo_probe: %llu edges: %llu echoed, %llu no-echo, %llu stray, %llu late, %llu count jumps, "
        "%d widths on the wire\n",
        static_cast<unsigned long long>(edges), static_cast<unsigned long long>(tally.echoed),
        static_cast<unsigned long long>(tally.noEcho), static_cast<unsigned long long>(tally.stray),
        static_cast<unsigned long long>(tally.late), static_cast<unsigned long long>(tally.countJumps), widths);
    const bool held = expectAll ? tally.echoed == edges && tally.stray == 0 && widths == pulses
                                : tally.echoed == 0 && tally.noEcho == edges;
    reader.reset();  // the port given back as it was, before it is closed
    ::close(port);
    return held ? 0 : 1;
}
