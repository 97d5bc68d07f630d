// A pseudo-terminal whose slave stands in for a serial device, and the test of
// whether another user could open a device now.
#pragma once

#include <string>

namespace ostrel::test {

class PseudoTerminal {
public:
    // A fresh pair; the master stays open (so the slave lives) until destruction.
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // "/dev/pts/N", or empty when the pair could not be made.
    const std::string& slavePath() const { return slavePath_; }

private:
    int master_;
    std::string slavePath_;
};

// The errno with which the unprivileged user "nobody" is refused `path` by the
// program's own open (exclusive mode included), from a child that drops every
// privilege first; 0 when it opened, -1 when the drop failed (not root).
int refusalForNobody(const std::string& path);

}  // namespace ostrel::test
