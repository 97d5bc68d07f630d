// Fits the fix lines to the commands this machine has and the user who runs them.
#include "check/FixFacts.h"

#include <array>
#include <string_view>

namespace ostrel::check {
namespace {

struct Provider {
    std::string_view command;
    std::string_view package;  // Debian's package that installs it
};

// The commands the fix lines name that a minimal system may lack.
constexpr std::array<Provider, 8> kProviders{{
    {"fuser", "psmisc"},
    {"setcap", "libcap2-bin"},
    {"aplay", "alsa-utils"},
    {"pmc", "linuxptp"},
    {"chronyc", "chrony"},
    {"udevadm", "udev"},
    {"update-grub", "grub2-common"},
    {"taskset", "util-linux"},
}};

constexpr std::string_view kSudo = "sudo ";

// Whether `command` appears in `fix` as a word that starts a command.
bool names(const std::string& fix, std::string_view command) {
    for (std::size_t at = fix.find(command); at != std::string::npos; at = fix.find(command, at + 1)) {
        const bool startsWord = at == 0 || fix[at - 1] == ' ' || fix[at - 1] == '(';
        const std::size_t end = at + command.size();
        if (startsWord && (end == fix.size() || fix[end] == ' '))
            return true;
    }
    return false;
}

std::string withoutSudo(std::string fix) {
    for (std::size_t at = fix.find(kSudo); at != std::string::npos; at = fix.find(kSudo, at))
        fix.erase(at, kSudo.size());
    return fix;
}

}  // namespace

void fitFixes(CheckReport& report, const FixFacts& facts) {
    const bool sudoMissing = !facts.root && !facts.hasCommand("sudo");
    for (CheckLine& line : report.lines) {
        if (line.fix.empty())
            continue;
        std::string missing;
        for (const Provider& provider : kProviders)
            if (names(line.fix, provider.command) && !facts.hasCommand(std::string(provider.command)))
                missing += (missing.empty() ? "" : " ") + std::string(provider.package);
        const bool needsRoot = line.fix.find(kSudo) != std::string::npos || !missing.empty();
        if (facts.root || sudoMissing)
            line.fix = withoutSudo(line.fix);
        if (!missing.empty())
            line.fix = std::string(facts.root || sudoMissing ? "" : "sudo ") + "apt-get install " + missing +
                       "; then: " + line.fix;
        if (sudoMissing && needsRoot)
            line.fix += "   (as root: sudo is not installed)";
    }
}

}  // namespace ostrel::check
