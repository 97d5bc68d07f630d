// Starts and ends the stress-ng child that loads the cores.
#include "bench/CpuLoad.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace ostrel::bench {
namespace {

constexpr std::chrono::seconds kGracePeriod{5};
constexpr std::chrono::milliseconds kPollInterval{50};
// Long enough for a stress-ng that cannot start to have exited.
constexpr std::chrono::milliseconds kStartCheckDelay{500};

// @return true when `pid` has ended within `limit`, reaped.
bool reapWithin(pid_t pid, std::chrono::milliseconds limit) {
    for (auto waited = std::chrono::milliseconds{0}; waited <= limit; waited += kPollInterval) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return true;
        std::this_thread::sleep_for(kPollInterval);
    }
    return false;
}

}  // namespace

std::string CpuLoad::findStressNg() {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const std::string candidate = (folder.empty() ? "." : folder) + "/stress-ng";
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

CpuLoad::CpuLoad(const std::string& executable, unsigned workers, std::chrono::seconds limit) {
    // Everything the child needs is built before fork: between fork and exec it only makes system calls.
    std::vector<std::string> arguments{
        executable, "--quiet", "--cpu", std::to_string(workers), "--timeout", std::to_string(limit.count()) + "s"};
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const pid_t parent = getpid();

    pid_ = fork();
    if (pid_ < 0)
        throw std::runtime_error("cannot fork for stress-ng");
    if (pid_ == 0) {
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)  // the parent died before the line above
            _exit(1);
        execv(argv[0], argv.data());
        _exit(127);
    }
    setpgid(pid_, pid_);  // also here, so that the group exists whichever side runs first

    std::this_thread::sleep_for(kStartCheckDelay);
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_)
        throw std::runtime_error("stress-ng stopped at once (exit status " +
                                 std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")");
}

CpuLoad::~CpuLoad() {
    kill(-pid_, SIGTERM);
    if (reapWithin(pid_, kGracePeriod))
        return;
    kill(-pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
}

}  // namespace ostrel::bench
