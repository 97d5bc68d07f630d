// What a fix line may use on this machine: who runs the check, which commands
// exist, and whether there is sound hardware and a user session to restart.
#pragma once

#include <functional>
#include <string>

#include "check/CheckReport.h"

namespace ostrel::check {

struct FixFacts {
    bool root = false;  // the check runs as root: no sudo in front of a command
    // Whether `command` is an executable on PATH (or in sbin, where root finds it).
    std::function<bool(const std::string& command)> hasCommand = [](const std::string&) { return true; };
    bool soundHardware = true;  // /dev/snd exists
    bool userBus = true;        // a user session bus (systemctl --user can reach the user's services)
};

// Fits every fix line of `report` to the machine: "sudo " dropped for root, and
// where sudo is missing the command is given to be run as root; a command that is
// not installed is preceded by the apt-get line that installs it.
void fitFixes(CheckReport& report, const FixFacts& facts);
// One fix line (or a sentence that holds one) fitted so.
std::string fittedFix(const std::string& fix, const FixFacts& facts);

}  // namespace ostrel::check
