// The manual page against what the program says of itself: every option of
// --help and every exit status it lists are in the page, its synopsis and
// options name no option the program lacks, and every key of the settings file
// is described.
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <QProcess>

#include "settings/PulseSettings.h"

namespace {

std::string helpText() {
    QProcess program;
    program.start(QStringLiteral(OSTRELO_EXECUTABLE), {QStringLiteral("--help")});
    if (!program.waitForFinished(30'000))
        return {};
    return program.readAllStandardOutput().toStdString();
}

std::string manualPage() {
    std::ifstream file(OSTREL_MANUAL_PAGE);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The page as text with roff's escaped dashes read as dashes.
std::string unescaped(std::string page) { return std::regex_replace(page, std::regex(R"(\\-)"), "-"); }

std::set<std::string> matches(const std::string& text, const std::regex& pattern) {
    std::set<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it)
        found.insert((*it)[1].str());
    return found;
}

// "  --port <name>  With ..." -> "port": the options as --help lists them.
std::set<std::string> helpOptions(const std::string& help) {
    return matches(help, std::regex(R"((?:^|\n)  --([a-z][a-z-]*))"));
}

// The section of the page that starts with ".SH <name>", up to the next.
std::string section(const std::string& page, const std::string& name) {
    const std::size_t start = page.find(".SH " + name);
    if (start == std::string::npos)
        return {};
    const std::size_t end = page.find("\n.SH ", start + 1);
    return page.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

TEST(ManualPage, DescribesEveryOptionOfTheHelpAndNoOther) {
    const std::string help = helpText();
    const std::string page = unescaped(manualPage());
    const std::set<std::string> inHelp = helpOptions(help);
    ASSERT_GE(inHelp.size(), 10u) << help;
    // The report's own options have a section of their own.
    const std::string options = section(page, "OPTIONS") + section(page, "REPORT");
    for (const std::string& option : inHelp)
        EXPECT_NE(options.find("--" + option), std::string::npos) << "--" << option << " is not in OPTIONS or REPORT";
    const std::string synopsisAndOptions = section(page, "SYNOPSIS") + options;
    for (const std::string& option : matches(synopsisAndOptions, std::regex(R"(--([a-z][a-z-]*))")))
        EXPECT_TRUE(inHelp.count(option)) << "the page names --" << option << ", which --help does not";
}

// Each status of --help is in EXIT STATUS, with the options its line names.
TEST(ManualPage, GivesEveryExitStatusOfTheHelp) {
    const std::string help = helpText();
    const std::string statuses = section(unescaped(manualPage()), "EXIT STATUS");
    const std::regex statusLine(R"(\n  ([0-9])  ([^\n]*))");
    int seen = 0;
    for (auto it = std::sregex_iterator(help.begin(), help.end(), statusLine); it != std::sregex_iterator(); ++it) {
        ++seen;
        const std::string number = (*it)[1].str();
        const std::size_t at = statuses.find(".B " + number + "\n");
        ASSERT_NE(at, std::string::npos) << "status " << number << " is not in EXIT STATUS";
        const std::size_t next = statuses.find(".TP", at);
        const std::string entry = statuses.substr(at, next == std::string::npos ? std::string::npos : next - at);
        for (const std::string& option : matches((*it)[2].str(), std::regex(R"(--([a-z][a-z-]*))")))
            EXPECT_NE(entry.find("--" + option), std::string::npos)
                << "status " << number << ": --help names --" << option << ", the page does not";
    }
    EXPECT_GE(seen, 5) << help;
}

TEST(ManualPage, NamesEveryKeyOfTheSettingsFile) {
    const std::string files = section(manualPage(), "FILES");
    for (const auto& key : ostrel::settings::switchKeys())
        EXPECT_NE(files.find(key.name), std::string::npos) << key.name;
    for (const auto& key : ostrel::settings::valueKeys())
        EXPECT_NE(files.find(key.name), std::string::npos) << key.name;
    EXPECT_NE(files.find("Port"), std::string::npos);
}

}  // namespace
