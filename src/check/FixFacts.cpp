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

std::string fittedFix(const std::string& fix, const FixFacts& facts) {
    if (fix.empty())
        return fix;
    const bool sudoMissing = !facts.root && !facts.hasCommand("sudo");
    std::string missing;
    for (const Provider& provider : kProviders)
        if (names(fix, provider.command) && !facts.hasCommand(std::string(provider.command)))
            missing += (missing.empty() ? "" : " ") + std::string(provider.package);
    const bool needsRoot = fix.find(kSudo) != std::string::npos || !missing.empty();
    std::string fitted = facts.root || sudoMissing ? withoutSudo(fix) : fix;
    if (!missing.empty())
        fitted =
            std::string(facts.root || sudoMissing ? "" : "sudo ") + "apt-get install " + missing + "; then: " + fitted;
    if (sudoMissing && needsRoot)
        fitted += "   (as root: sudo is not installed)";
    return fitted;
}

void fitFixes(CheckReport& report, const FixFacts& facts) {
    for (CheckLine& line : report.lines)
        line.fix = fittedFix(line.fix, facts);
}

}  // namespace ostrel::check
