// Parses the command line with QCommandLineParser against a table of options.
#include "app/CommandLine.h"

#include <cstdio>

#include <QCommandLineParser>
#include <QFileInfo>

namespace ostrel::app {
namespace {

struct OptionRow {
    const char* name;
    const char* description;
};

// Every option the program knows; a new one is a new row and its handling below.
constexpr OptionRow kHelpOption{"help", "Shows this help and exits."};
constexpr OptionRow kVersionOption{"version", "Shows the program's name and version and exits."};
constexpr OptionRow kOptions[] = {kHelpOption, kVersionOption};

constexpr const char* kDescription =
    "Drives the DTR line of a serial port low for an instant at every turn of the UTC second.\n"
    "Without options it opens its window; it needs a desktop session (X11 or Wayland).";

QString usageLine(const QString& program) { return QStringLiteral("Usage: %1 [options]").arg(program); }

// Qt's help text, with our own usage line in place of its first line, which
// names the program by a placeholder when there is no application object.
QString helpText(const QCommandLineParser& parser, const QString& program) {
    const QString text = parser.helpText();
    return usageLine(program) + text.mid(text.indexOf(QLatin1Char('\n')));
}

}  // namespace

CommandLine parseCommandLine(const QStringList& arguments, const QString& version) {
    const QString program = arguments.isEmpty() ? QString() : QFileInfo(arguments.first()).fileName();
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromUtf8(kDescription));
    // "-platform" reads as one unknown option, not as eight unknown letters.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const OptionRow& row : kOptions)
        parser.addOption(QCommandLineOption(QString::fromLatin1(row.name), QString::fromUtf8(row.description)));

    const auto outcome = [&program](CommandLine::Action action, const QString& text) {
        return CommandLine{action, program.toStdString(), text.toStdString()};
    };
    using Action = CommandLine::Action;
    if (!parser.parse(arguments))
        return outcome(Action::Refuse,
                       QStringLiteral("%1: %2\n%3\n").arg(program, parser.errorText(), usageLine(program)));
    if (!parser.positionalArguments().isEmpty())
        return outcome(Action::Refuse, QStringLiteral("%1: Unexpected argument '%2'.\n%3\n")
                                           .arg(program, parser.positionalArguments().first(), usageLine(program)));
    if (parser.isSet(QString::fromLatin1(kHelpOption.name)))
        return outcome(Action::PrintHelp, helpText(parser, program));
    if (parser.isSet(QString::fromLatin1(kVersionOption.name)))
        return outcome(Action::PrintVersion, QStringLiteral("%1 %2\n").arg(program, version));
    return outcome(Action::OpenWindow, {});
}

int printCommandLineOutcome(const CommandLine& commandLine) {
    const bool refused = commandLine.action == CommandLine::Action::Refuse;
    std::fputs(commandLine.text.c_str(), refused ? stderr : stdout);
    return refused ? kExitUsageError : 0;
}

}  // namespace ostrel::app
