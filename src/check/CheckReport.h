// The setup check's report: one line per check, as text for people and JSON for scripts.
#pragma once

#include <string>
#include <vector>

namespace ostrel::check {

enum class Verdict { Ok, Warn, Fail };

// "ok", "warn" or "fail".
const char* verdictName(Verdict verdict);

struct CheckLine {
    std::string check;  // "port", "adapter", "priority", "clock", "latency", "sound", "desktop"
    Verdict verdict = Verdict::Ok;
    std::string found;  // what was found, one sentence or a few, no newline
    std::string fix;    // for warn and fail: the command or file line that fixes it; else ""
};

struct CheckReport {
    std::vector<CheckLine> lines;
    bool anyFailed() const;
};

// One line per check, "<verdict> <check> <found>", each fix on an indented line
// of its own below it ("      fix: <fix>"), so that it can be copied alone.
std::string reportText(const CheckReport& report);

// {"failed": bool, "checks": [{"check", "verdict", "found", "fix"}...]}, "fix"
// only where there is one; indented, ending in a newline.
std::string reportJson(const CheckReport& report);

}  // namespace ostrel::check
