// The echo on DCD through the kernel's PPS line discipline and the RFC 2783 API.
#include "os/linux/serial/PpsEchoReader.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/timepps.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "os/linux/serial/LocalMode.h"

namespace ostrel::os::linux_serial {
namespace {

constexpr int kPpsDiscipline = 18;  // N_PPS in the kernel's line disciplines

std::int64_t nanoseconds(const timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

std::string resolved(const std::string& path) {
    char buffer[PATH_MAX];
    return ::realpath(path.c_str(), buffer) != nullptr ? std::string(buffer) : path;
}

// The /dev/ppsN whose source is the port at `devicePath`; empty when none is.
std::string ppsDeviceFor(const std::string& devicePath) {
    const std::string wanted = resolved(devicePath);
    DIR* folder = ::opendir("/sys/class/pps");
    if (folder == nullptr)
        return {};
    std::string found;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (!name.starts_with("pps"))
            continue;
        std::ifstream pathFile("/sys/class/pps/" + name + "/path");
        std::string source;
        if (std::getline(pathFile, source) && !source.empty() && (source == devicePath || resolved(source) == wanted)) {
            found = "/dev/" + name;
            break;
        }
    }
    ::closedir(folder);
    return found;
}

// For a refusal: whose the device is and its mode, " (mode 0600, owner root)",
// which tells a user why only its owner may read it; "" for any other error.
std::string ownerOf(const std::string& device, int error) {
    struct stat status {};
    if ((error != EACCES && error != EPERM) || ::stat(device.c_str(), &status) != 0)
        return {};
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
    const passwd* owner = ::getpwuid(status.st_uid);
    return std::string(" (mode ") + mode + ", owner " +
           (owner != nullptr ? std::string(owner->pw_name) : "uid " + std::to_string(status.st_uid)) + ")";
}

}  // namespace

std::unique_ptr<PpsEchoReader> PpsEchoReader::attach(PortHandle port, const std::string& devicePath, int& error,
                                                     std::string& why) {
    termios settings{};
    int oldDiscipline = 0;
    if (::tcgetattr(port, &settings) != 0 || ::ioctl(port, TIOCGETD, &oldDiscipline) != 0) {
        error = errno;
        why = "the port's settings cannot be read: " + std::string(std::strerror(error));
        return nullptr;
    }
    const bool hadLocal = (settings.c_cflag & CLOCAL) != 0;
    if ((error = setLocalMode(port, true)) != 0) {
        why = "CLOCAL cannot be set: " + std::string(std::strerror(error));
        return nullptr;
    }
    int discipline = kPpsDiscipline;
    if (::ioctl(port, TIOCSETD, &discipline) != 0) {
        error = errno;
        why = "the PPS line discipline cannot be attached (is the pps-ldisc module there?): " +
              std::string(std::strerror(error));
        setLocalMode(port, hadLocal);
        return nullptr;
    }
    const auto undo = [&] {
        ::ioctl(port, TIOCSETD, &oldDiscipline);
        setLocalMode(port, hadLocal);
    };
    const std::string ppsDevice = ppsDeviceFor(devicePath);
    if (ppsDevice.empty()) {
        error = ENODEV;
        why = "no PPS device names " + devicePath + " in /sys/class/pps";
        undo();
        return nullptr;
    }
    const int pps = ::open(ppsDevice.c_str(), O_RDWR | O_CLOEXEC);
    pps_handle_t handle = -1;
    if (pps < 0 || ::time_pps_create(pps, &handle) != 0) {
        error = errno;
        why = ppsDevice + " cannot be opened: " + std::string(std::strerror(error)) + ownerOf(ppsDevice, error);
        if (pps >= 0)
            ::close(pps);
        undo();
        return nullptr;
    }
    // Both edges, as timespecs. The discipline captures both from its start, so a
    // refusal here (a read-only device) leaves what is needed.
    pps_params_t params{};
    if (::time_pps_getparams(handle, &params) == 0) {
        params.mode |= PPS_CAPTUREBOTH | PPS_TSFMT_TSPEC;
        ::time_pps_setparams(handle, &params);
    }
    std::unique_ptr<PpsEchoReader> reader(new PpsEchoReader(port, oldDiscipline, hadLocal, pps, ppsDevice));
    if ((error = reader->fetch(std::chrono::nanoseconds::zero())) != 0) {
        why = ppsDevice + " cannot be read: " + std::string(std::strerror(error));
        return nullptr;  // the destructor undoes the rest
    }
    reader->baseline_ = std::uint64_t{reader->assertSeen_} + reader->clearSeen_;
    reader->queued_.clear();
    return reader;
}

PpsEchoReader::PpsEchoReader(PortHandle port, int oldDiscipline, bool hadLocal, int pps, std::string ppsDevice)
    : port_(port), oldDiscipline_(oldDiscipline), hadLocal_(hadLocal), pps_(pps), ppsDevice_(std::move(ppsDevice)) {}

PpsEchoReader::~PpsEchoReader() {
    ::time_pps_destroy(pps_);
    ::ioctl(port_, TIOCSETD, &oldDiscipline_);
    setLocalMode(port_, hadLocal_);
}

int PpsEchoReader::fetch(std::chrono::nanoseconds timeout) {
    pps_info_t info{};
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout);
    const timespec wait{static_cast<time_t>(seconds.count()), static_cast<long>((timeout - seconds).count())};
    // A zero wait returns the latest edges at once; a longer one returns at the next edge.
    if (::time_pps_fetch(pps_, PPS_TSFMT_TSPEC, &info, &wait) != 0)
        return errno;
    const bool newAssert = info.assert_sequence != assertSeen_;
    const bool newClear = info.clear_sequence != clearSeen_;
    const std::uint64_t total = std::uint64_t{info.assert_sequence} + info.clear_sequence - baseline_;
    LineEcho assertEcho{nanoseconds(info.assert_timestamp), total, true};
    LineEcho clearEcho{nanoseconds(info.clear_timestamp), total, false};
    // Both kinds since the last fetch: the older one first, one count before the other.
    if (newAssert && newClear) {
        if (assertEcho.utcNs <= clearEcho.utcNs) {
            --assertEcho.edgeCount;
            queued_.push_back(assertEcho);
            queued_.push_back(clearEcho);
        } else {
            --clearEcho.edgeCount;
            queued_.push_back(clearEcho);
            queued_.push_back(assertEcho);
        }
    } else if (newAssert) {
        queued_.push_back(assertEcho);
    } else if (newClear) {
        queued_.push_back(clearEcho);
    }
    assertSeen_ = info.assert_sequence;
    clearSeen_ = info.clear_sequence;
    return 0;
}

EchoWait PpsEchoReader::next(std::chrono::nanoseconds timeout) {
    // First what came while no one waited: a waiting fetch would return only at the
    // edge after it. An edge between this fetch and the waiting one is given by the
    // fetch after that wait, with its own time: late, never lost.
    if (queued_.empty()) {
        if (const int error = fetch(std::chrono::nanoseconds::zero()); error != 0)
            return {EchoWait::Outcome::Failed, {}, error};
    }
    if (queued_.empty()) {
        if (const int error = fetch(timeout); error != 0) {
            if (error == ETIMEDOUT || error == EINTR)
                return {EchoWait::Outcome::TimedOut, {}, 0};
            return {EchoWait::Outcome::Failed, {}, error};
        }
    }
    if (queued_.empty())
        return {EchoWait::Outcome::TimedOut, {}, 0};
    const LineEcho echo = queued_.front();
    queued_.pop_front();
    return {EchoWait::Outcome::Echo, echo, 0};
}

}  // namespace ostrel::os::linux_serial
