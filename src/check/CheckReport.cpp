// Lays the report out as text and as JSON.
#include "check/CheckReport.h"

#include <algorithm>
#include <cstdio>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace ostrel::check {
namespace {

// Turns a CheckReport into text for reading or JSON for programs, both keeping the order of its
// lines and sharing verdictName(). The text sets verdict and check name in two padded columns,
// with a fix on a line of its own below. The widths leave at least one space after the longest
// verdict, four letters.
constexpr int kVerdictWidth = 5;
constexpr int kCheckWidth = 9;

// At least one space always follows, so a name of 9 letters or more shifts its line but never runs
// into the next column; a negative count cast to size_t would be huge.
std::string padded(const std::string& text, int width) {
    return text + std::string(static_cast<std::size_t>(std::max(1, width - static_cast<int>(text.size()))), ' ');
}

}  // namespace

const char* verdictName(Verdict verdict) {
    switch (verdict) {
        case Verdict::Ok:
            return "ok";
        case Verdict::Warn:
            return "warn";
        case Verdict::Fail:
            return "fail";
    }
    // Reached only by a value outside the enum, which then reads as a failure.
    return "fail";
}

// Warnings do not count, and a report without lines has not failed.
bool CheckReport::anyFailed() const {
    return std::any_of(lines.begin(), lines.end(), [](const CheckLine& line) { return line.verdict == Verdict::Fail; });
}

std::string reportText(const CheckReport& report) {
    std::string text;
    for (const CheckLine& line : report.lines) {
        text += padded(verdictName(line.verdict), kVerdictWidth) + padded(line.check, kCheckWidth) + line.found + '\n';
        // The indent is 5 + 9 = 14 spaces, which puts the fix under the start of `found`.
        if (!line.fix.empty())
            text += std::string(kVerdictWidth + kCheckWidth, ' ') + "fix: " + line.fix + '\n';
    }
    return text;
}

std::string reportJson(const CheckReport& report) {
    QJsonArray checks;
    for (const CheckLine& line : report.lines) {
        QJsonObject object{{"check", QString::fromStdString(line.check)},
                           {"verdict", QString::fromLatin1(verdictName(line.verdict))},
                           {"found", QString::fromStdString(line.found)}};
        // The key is left out when there is no fix, so a reader must not expect it in each check.
        if (!line.fix.empty())
            object.insert("fix", QString::fromStdString(line.fix));
        checks.append(object);
    }
    const QJsonObject root{{"failed", report.anyFailed()}, {"checks", checks}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented).toStdString();
}

}  // namespace ostrel::check
