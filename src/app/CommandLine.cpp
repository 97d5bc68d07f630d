// Parses the command line with QCommandLineParser against a table of options.
#include "app/CommandLine.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <QCommandLineParser>
#include <QFileInfo>

#include "report/PulseLogRows.h"
#include "settings/PulseSettings.h"
#include "status/UtcTimeText.h"
#include "text/UtcText.h"

namespace ostrel::app {
namespace {

// One option as the parser and the help text see it. The name is stored without dashes and is a
// std::string because the "no-" forms are put together at run time. The fixed rows below are also
// told apart by address, so they are to be passed by pointer, not copied.
struct OptionRow {
    std::string name;
    const char* valueName;  // nullptr for a switch
    std::string description;
};

// Every option the program knows but the settings' own (valueRows(),
// switchRows()); a new one is a new row and its handling below.
const OptionRow kHelpOption{"help", nullptr, "Shows this help and exits."};
const OptionRow kVersionOption{"version", nullptr, "Shows the program's name and version and exits."};
const OptionRow kHeadlessOption{"headless", nullptr,
                                "Runs the pulses without a window or a display, until SIGTERM, SIGINT, SIGQUIT or "
                                "SIGXCPU; SIGHUP reopens the pulse log."};
const OptionRow kPortOption{"port", "name",
                            "With --headless or --check: the serial port, named as in the window (COM1, ttyUSB0, "
                            "/dev/serial/by-id/...); an empty name for none."};
const OptionRow kStartAtOption{"start-at", "time",
                               "With --headless: the first pulse at the first place on the grid at or after TIME, "
                               "2026-12-16T12:00:00Z (UTC) or 12:00:00 (its next occurrence, UTC)."};
const OptionRow kCountOption{"count", "n",
                             "With --headless: ends the run by itself, with status 0, after N pulses (1 or more)."};
const OptionRow kNoSettingsOption{
    "no-settings", nullptr,
    "With --headless: ignores the window's saved settings: an option not given is off, and no port unless --port."};
const OptionRow kCheckOption{
    "check", nullptr,
    "Checks what stands between this machine and a good pulse (the port, its adapter, real-time priority, the "
    "clock, wake-up latency, sound, the desktop), one line each with the fix; changes nothing."};
const OptionRow kJsonOption{"json", nullptr,
                            "With --check: the report as one JSON object. With --report: the figures as JSON."};
const OptionRow kReportOption{
    "report", nullptr,
    "Draws the pulse log's day files given after the options (pulses-YYYY-MM-DD.csv, in any order) as one "
    "picture: the lateness of every pulse over time, the misses, failures and port losses, a histogram per kind "
    "and the figures. Needs no display."};
const OptionRow kOutputOption{"output", "file", "With --report: the picture to write, a .png or an .svg file."};
const OptionRow kFromOption{"from", "time",
                            "With --report: the first moment drawn, UTC, as 2026-12-15T08:00 (or a date alone, "
                            "its midnight)."};
const OptionRow kToOption{"to", "time", "With --report: the moment the picture ends, not included, UTC."};
const OptionRow kMetricsOption{"metrics", "file",
                               "With --headless or the window: writes the run's figures for Prometheus (text "
                               "format) to the file, whole, every 10 s and when the run stops."};

// The headless run's value options, from the one table of the settings: each
// read by its row's parser, as the settings file is, and with its "--no-" form
// where the row has one, which stands for the value the row names.
struct ValueRow {
    // The key points into the table that valueKeys() gives, while the option rows own their names
    // and descriptions. The "no" row is empty when the key names no value for it to stand for.
    OptionRow option;
    std::optional<OptionRow> no;
    const settings::ValueKey* key;
};

// Builds the rows anew on each call, so pointers to them last only as long as the caller's own
// vector.
std::vector<ValueRow> valueRows() {
    std::vector<ValueRow> rows;
    for (const settings::ValueKey& key : settings::valueKeys()) {
        std::optional<OptionRow> no;
        // An option "x" whose noValue is "off" would get a "--no-x" described as the same as "--x
        // off". Without a noValue there is nothing to turn it into, and no such option is
        // registered.
        if (key.noValue != nullptr)
            no = OptionRow{std::string("no-") + key.option, nullptr,
                           std::string("The same as --") + key.option + " " + key.noValue + "."};
        rows.push_back({{key.option, key.valueName, key.help()}, std::move(no), &key});
    }
    return rows;
}

// The headless run's switches, from the one table of the settings: each with
// its "--no-" form that turns off what the settings have on.
struct SwitchRow {
    // Both forms are plain switches. The key is a copy here, unlike the pointer in ValueRow.
    OptionRow on;
    OptionRow off;
    settings::SwitchKey key;
};

std::vector<SwitchRow> switchRows() {
    std::vector<SwitchRow> rows;
    for (const settings::SwitchKey& key : settings::switchKeys()) {
        // A setting without an option name cannot be given on the command line. The test must come
        // before the strings are built, as appending a null pointer to a std::string is undefined.
        if (key.option == nullptr)
            continue;
        rows.push_back({{key.option, nullptr, std::string("With --headless: ") + key.onHelp},
                        {std::string("no-") + key.option, nullptr, std::string("With --headless: ") + key.offHelp},
                        key});
    }
    return rows;
}

// The lines are broken by hand, and the newlines are part of the text.
constexpr const char* kDescription =
    "Pulses the DTR line of a serial port (or RTS, or both: --line) at every turn of the UTC\n"
    "second: low for an instant, unless --width and --rest say otherwise.\n"
    "Without options it opens its window; it needs a desktop session (X11 or Wayland).\n"
    "With --headless it runs without one, as a service can: each of its options that is not\n"
    "given is taken from the window's saved settings, unless --no-settings is given.";

// Appended after Qt's option list; the leading newline sets it apart. It is converted as Latin-1,
// so the text must stay within that set.
constexpr const char* kExitStatuses =
    "\n"
    "Exit status:\n"
    "  0  ended normally (with --headless: by SIGTERM, SIGINT, SIGQUIT or SIGXCPU, or at the end of\n"
    "     --count)\n"
    "  1  no desktop session for the window; with --check: a check failed; with --report: a file\n"
    "     could not be read, is no pulse log, or the picture could not be written\n"
    "  2  a bad command line\n"
    "  3  --headless: the port cannot be opened\n"
    "  4  --headless: the port cannot be configured (DTR cannot be asserted)\n"
    "  5  --headless --count: the count ended without every pulse sent (port lost, held, missed or a\n"
    "     failed line call)\n";

// Ends without a newline: the help text brings the one that follows, and a refusal adds its own.
QString usageLine(const QString& program) { return QStringLiteral("Usage: %1 [options]").arg(program); }

QString nameOf(const OptionRow& row) { return QString::fromStdString(row.name); }

// A value name is what makes Qt expect a value after the option; without one, the option is a
// switch and a value such as "--name=x" is an error.
QCommandLineOption optionOf(const OptionRow& row) {
    QCommandLineOption option(nameOf(row), QString::fromStdString(row.description));
    if (row.valueName != nullptr)
        option.setValueName(QString::fromLatin1(row.valueName));
    return option;
}

// Qt's help text, with our own usage line in place of its first line, which
// names the program by a placeholder when there is no application object.
QString helpText(const QCommandLineParser& parser, const QString& program) {
    // The cut is made at the first newline and keeps it, so our usage line takes the place of Qt's
    // first line and the rest follows unchanged.
    const QString text = parser.helpText();
    return usageLine(program) + text.mid(text.indexOf(QLatin1Char('\n'))) + QString::fromLatin1(kExitStatuses);
}

// The settings' option that --check also takes, as it takes --port.
constexpr const char* kCheckLoopbackOption = "loopback";

// The first option given that only a headless run takes, as "--name"; empty when none.
// `countPort`: whether --port and --loopback are among them.
QString headlessOnlyOptionGiven(const QCommandLineParser& parser, bool countPort) {
    // The order of this list decides which option is named when several are given, not the order
    // typed: "--count 5 --no-settings" reports --no-settings.
    std::vector<const OptionRow*> rows{&kPortOption, &kNoSettingsOption};
    // Held in a local because the list keeps pointers to its rows; it must stay alive and
    // unchanged until the loop over them is done.
    const std::vector<ValueRow> values = valueRows();
    for (const ValueRow& row : values) {
        // With countPort false, loopback is left out in both its forms, as the setup check accepts
        // them.
        if (countPort || row.option.name != kCheckLoopbackOption) {
            rows.push_back(&row.option);
            if (row.no)
                rows.push_back(&*row.no);
        }
    }
    rows.insert(rows.end(), {&kStartAtOption, &kCountOption});
    for (const OptionRow* row : rows) {
        // The port row is recognised by its address, so the list must hold &kPortOption itself.
        if ((countPort || row != &kPortOption) && parser.isSet(nameOf(*row)))
            return QStringLiteral("--") + nameOf(*row);
    }
    // Switches are looked at last, and either form counts: turning one off belongs to a headless
    // run as much as turning it on.
    for (const SwitchRow& row : switchRows()) {
        for (const OptionRow* form : {&row.on, &row.off}) {
            if (parser.isSet(nameOf(*form)))
                return QStringLiteral("--") + nameOf(*form);
        }
    }
    return {};
}

// The text given for `row`'s value, the last one counting, or the value its
// "--no-" form stands for; none when neither is given.
std::optional<std::string> valueGiven(const QCommandLineParser& parser, const ValueRow& row) {
    // The "--no-" form would win if both were given, so a caller must rule out the contradiction
    // first, as readValueRow() does.
    if (row.no && parser.isSet(nameOf(*row.no)))
        return std::string(row.key->noValue);
    // Qt's value() gives the last of repeated values. An empty text, as from "--name=", still
    // counts as given.
    if (parser.isSet(nameOf(row.option)))
        return parser.value(nameOf(row.option)).toStdString();
    return std::nullopt;
}

// The refusal when both of `row`'s forms are given, as for a switch's two.
std::optional<QString> valueFormsContradiction(const QCommandLineParser& parser, const ValueRow& row) {
    // The test for a "--no-" row comes first, as the last condition dereferences it.
    if (!row.no || !parser.isSet(nameOf(row.option)) || !parser.isSet(nameOf(*row.no)))
        return std::nullopt;
    return QStringLiteral("--%1 and --%2 contradict each other.").arg(nameOf(row.option), nameOf(*row.no));
}

// One value row as the command line gives it: the refusal of a contradiction or
// of a value the row does not take, or the text given (none when not given).
struct GivenValue {
    // At most one of the two is set. Neither set means that the option was not given, which is no
    // error: the caller then leaves the setting alone.
    std::optional<QString> refusal;
    std::optional<std::string> text;
};
// Shared by the setup check and the headless run, so both refuse the same texts. The order
// matters: the contradiction is ruled out before a single text is picked.
GivenValue readValueRow(const QCommandLineParser& parser, const ValueRow& row) {
    if (std::optional<QString> contradiction = valueFormsContradiction(parser, row))
        return {std::move(contradiction), std::nullopt};
    std::optional<std::string> text = valueGiven(parser, row);
    // A scratch object: the row's parser needs somewhere to write, but only its success counts
    // here. What is passed on is the text, not the value read.
    settings::PulseSettings read;
    // All three arguments go into one arg() call, so a "%1" or "%3" inside the user's text is
    // shown as typed and not filled in.
    if (text && !row.key->read(*text, read))
        return {QStringLiteral("--%1: '%2' is not %3.")
                    .arg(nameOf(row.option), QString::fromStdString(*text),
                         QString::fromStdString(settings::optionWords(*row.key))),
                std::nullopt};
    return {std::nullopt, std::move(text)};
}

// The first option given that only --report takes, as "--name"; empty when none.
QString reportOnlyOptionGiven(const QCommandLineParser& parser) {
    // --json is not in this list, since --check takes it too; the caller tests it separately.
    for (const OptionRow* row : {&kOutputOption, &kFromOption, &kToOption}) {
        if (parser.isSet(nameOf(*row)))
            return QStringLiteral("--") + nameOf(*row);
    }
    return {};
}

// Qt names an unknown option without its dashes or value; the user reads it best as typed.
QString parseErrorText(const QCommandLineParser& parser, const QStringList& arguments) {
    // Other errors, such as an option lacking its value, are left in Qt's own words.
    const QStringList unknown = parser.unknownOptionNames();
    if (unknown.isEmpty())
        return parser.errorText();
    // Searches the arguments as typed, without the program's path, for the one that yields the
    // first unknown name.
    for (const QString& argument : arguments.mid(1)) {
        // What follows a bare "--" is positional and cannot be the unknown option.
        if (argument == QLatin1String("--"))
            break;
        // "--colour=red" becomes "--colour" here and "colour" after the loop, to match Qt's bare
        // name; the message still shows the whole "--colour=red".
        QString name = argument.section(QLatin1Char('='), 0, 0);
        while (name.startsWith(QLatin1Char('-')))
            name.remove(0, 1);
        // The dash is asked for as well, so that a value spelled like the unknown option, as in
        // "--port colour --colour", is not reported in its place.
        if (argument.startsWith(QLatin1Char('-')) && name == unknown.first())
            return QStringLiteral("Unknown option '%1'.").arg(argument);
    }
    // Reached when no typed argument matches the name Qt gave.
    return parser.errorText();
}

// --report's files, picture and period; `refuse` makes the outcome of a bad one.
template <typename Refuse>
CommandLine parseReport(const QCommandLineParser& parser, CommandLine& result, const Refuse& refuse) {
    // With --report the positional arguments are the day files, kept in the order given. They are
    // not opened here, so a missing file does not show at this stage.
    for (const QString& file : parser.positionalArguments())
        result.reportFiles.push_back(file.toStdString());
    if (result.reportFiles.empty())
        return refuse(QStringLiteral("--report needs at least one day file of the pulse log."));
    result.json = parser.isSet(nameOf(kJsonOption));
    const bool output = parser.isSet(nameOf(kOutputOption));
    // Equal means both or neither was given; exactly one is wanted.
    if (result.json == output)
        return refuse(QStringLiteral("--report needs either --output FILE or --json."));
    if (output) {
        const QString file = parser.value(nameOf(kOutputOption));
        // Only the ending is examined, in either case: "day.PNG" passes, "day.jpg" does not.
        if (!file.endsWith(QLatin1String(".png"), Qt::CaseInsensitive) &&
            !file.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive))
            return refuse(QStringLiteral("--output: '%1' does not end in .png or .svg.").arg(file));
        result.reportOutput = file.toStdString();
    }
    // Both bounds go through the same steps; the pointer says which field of the result is filled.
    // A bound that is not given stays empty and so leaves that side open.
    for (const auto& [row, bound] :
         {std::pair{&kFromOption, &result.reportFrom}, std::pair{&kToOption, &result.reportTo}}) {
        if (!parser.isSet(nameOf(*row)))
            continue;
        const QString value = parser.value(nameOf(*row));
        *bound = report::parseUtcTime(value.toStdString());
        // The strict parser has already failed when this matters. The wider one then tells a text
        // that is no time from a real time in a year the log is not read in, so each gets its own
        // message.
        if (!*bound && !status::parseUtcTimeOfAnyYear(value.toStdString()))
            return refuse(
                QStringLiteral("--%1: '%2' is not a UTC time such as 2026-12-15T08:00.").arg(nameOf(*row), value));
        if (!*bound)
            return refuse(QStringLiteral("--%1: '%2' is outside the years the pulse log is read in, %3 to %4.")
                              .arg(nameOf(*row), value)
                              .arg(status::kFirstUtcYear)
                              .arg(status::kLastUtcYear));
    }
    // Equal moments are refused too: the end is not included, so such a period would hold nothing.
    // The check is skipped when either bound is missing.
    if (result.reportFrom && result.reportTo &&
        result.reportTo->totalNanoseconds() <= result.reportFrom->totalNanoseconds())
        return refuse(QStringLiteral("--to must come after --from."));
    result.action = CommandLine::Action::DrawReport;
    return result;
}

}  // namespace

// Gives two lines, such as "prog: --port works only with --headless or --check." and then the
// usage line. The problem text should come without a newline of its own.
std::string refusalText(const std::string& program, const std::string& problem) {
    const QString name = QString::fromStdString(program);
    return QStringLiteral("%1: %2\n%3\n").arg(name, QString::fromStdString(problem), usageLine(name)).toStdString();
}

// Decides in a fixed order: parse errors, stray arguments, help, version, report, check, window,
// and last the headless run. The first rule that applies returns, so moving a block changes which
// message a mixed command line gets. Nothing is printed here; the text travels in the result.
CommandLine parseCommandLine(const QStringList& arguments, const QString& version) {
    // An empty list gives an empty name. Otherwise the folder is dropped: "/usr/bin/prog" becomes
    // "prog".
    const QString program = arguments.isEmpty() ? QString() : QFileInfo(arguments.first()).fileName();
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromUtf8(kDescription));
    // "-platform" reads as one unknown option, not as eight unknown letters.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // The help lists options in the order they are added, so the three groups of calls here set
    // its layout. An option left out of them would be refused as unknown.
    for (const OptionRow* row : {&kHelpOption, &kVersionOption, &kHeadlessOption, &kCheckOption, &kJsonOption,
                                 &kMetricsOption, &kPortOption, &kNoSettingsOption})
        parser.addOption(optionOf(*row));
    // Kept for the rest of the function: the rows registered here are the same ones read later for
    // the check and the headless run.
    const std::vector<ValueRow> values = valueRows();
    for (const ValueRow& row : values) {
        parser.addOption(optionOf(row.option));
        if (row.no)
            parser.addOption(optionOf(*row.no));
    }
    for (const OptionRow* row :
         {&kStartAtOption, &kCountOption, &kReportOption, &kOutputOption, &kFromOption, &kToOption})
        parser.addOption(optionOf(*row));
    const std::vector<SwitchRow> switches = switchRows();
    for (const SwitchRow& row : switches) {
        parser.addOption(optionOf(row.on));
        parser.addOption(optionOf(row.off));
    }

    // Filled step by step; the two lambdas below write to this same object and return copies of
    // it.
    CommandLine result;
    result.program = program.toStdString();
    // Sets only the action and the text. Fields filled earlier stay as they are, so even a refused
    // result may carry a metrics path: the action is to be looked at first.
    const auto outcome = [&result](CommandLine::Action action, const QString& text) {
        result.action = action;
        result.text = text.toStdString();
        return result;
    };
    const auto refuse = [&](const QString& problem) {
        return outcome(CommandLine::Action::Refuse,
                       QString::fromStdString(refusalText(result.program, problem.toStdString())));
    };
    using Action = CommandLine::Action;
    // Must come before any isSet() or value(), which need a parsed line. Unlike Qt's process(),
    // parse() reports failure and leaves the process running.
    if (!parser.parse(arguments))
        return refuse(parseErrorText(parser, arguments));
    const bool report = parser.isSet(nameOf(kReportOption));
    // Comes before help and version, so "--help extra" is refused and not answered with the help
    // text.
    if (!report && !parser.positionalArguments().isEmpty())
        return refuse(QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().first()));
    // Asked before the contradictions, so that help is shown even for a line such as "--help
    // --check --headless".
    if (parser.isSet(nameOf(kHelpOption)))
        return outcome(Action::PrintHelp, helpText(parser, program));
    if (parser.isSet(nameOf(kVersionOption)))
        return outcome(Action::PrintVersion, QStringLiteral("%1 %2\n").arg(program, version));
    if (report) {
        for (const OptionRow* row : {&kHeadlessOption, &kCheckOption}) {
            if (parser.isSet(nameOf(*row)))
                return refuse(QStringLiteral("--report and --%1 contradict each other.").arg(nameOf(*row)));
        }
        // Passing true counts --port and --loopback as well, which a report has no use for.
        if (const QString option = headlessOnlyOptionGiven(parser, true); !option.isEmpty())
            return refuse(QStringLiteral("%1 works only with --headless.").arg(option));
        return parseReport(parser, result, refuse);
    }
    // From here on there is no report, so its picture and period options have nothing to apply to.
    if (const QString option = reportOnlyOptionGiven(parser); !option.isEmpty())
        return refuse(QStringLiteral("%1 works only with --report.").arg(option));
    const bool check = parser.isSet(nameOf(kCheckOption));
    if (check && parser.isSet(nameOf(kHeadlessOption)))
        return refuse(QStringLiteral("--check and --headless contradict each other."));
    if (!check && parser.isSet(nameOf(kJsonOption)))
        return refuse(QStringLiteral("--json works only with --check or --report."));
    // Handled ahead of the split below because the window and the headless run both take it, and
    // only the check refuses it.
    if (parser.isSet(nameOf(kMetricsOption))) {
        if (check)
            return refuse(QStringLiteral("--metrics works only with --headless or the window."));
        result.metrics = parser.value(nameOf(kMetricsOption)).toStdString();  // the last one given
        // "--metrics=" is given but names no file; it is an error and not a way to turn the
        // figures off.
        if (result.metrics->empty())
            return refuse(QStringLiteral("--metrics needs a file's path."));
    }
    if (check) {
        // The field is set only when --port is given, so that its absence can be told from an
        // empty name.
        if (parser.isSet(nameOf(kPortOption)))
            result.checkPort = parser.value(nameOf(kPortOption)).toStdString();
        result.json = parser.isSet(nameOf(kJsonOption));
        // The loopback is read as the run reads it, by its row of the settings.
        for (const ValueRow& row : values) {
            // The other value rows are passed over here and refused as headless options further
            // down.
            if (row.option.name != kCheckLoopbackOption)
                continue;
            const GivenValue given = readValueRow(parser, row);
            if (given.refusal)
                return refuse(*given.refusal);
            if (given.text)
                result.checkLoopback = *given.text;
        }
        // --port and --loopback are the check's too; the rest belong to the run alone.
        if (const QString option = headlessOnlyOptionGiven(parser, false); !option.isEmpty())
            return refuse(QStringLiteral("%1 works only with --headless.").arg(option));
        return outcome(Action::CheckSetup, {});
    }
    if (!parser.isSet(nameOf(kHeadlessOption))) {
        // Tested ahead of the general case, whose message would name --headless alone although
        // --check takes a port too.
        if (parser.isSet(nameOf(kPortOption)))
            return refuse(QStringLiteral("--port works only with --headless or --check."));
        if (const QString option = headlessOnlyOptionGiven(parser, true); !option.isEmpty())
            return refuse(QStringLiteral("%1 works only with --headless.").arg(option));
        return outcome(Action::OpenWindow, {});
    }

    // An alias into the result, so what is stored here is part of the copy that outcome() returns.
    HeadlessRequest& request = result.headless;
    request.useSettings = !parser.isSet(nameOf(kNoSettingsOption));
    if (parser.isSet(nameOf(kPortOption)))
        request.port = parser.value(nameOf(kPortOption)).toStdString();  // the last one given
    for (const SwitchRow& row : switches) {
        const bool on = parser.isSet(nameOf(row.on));
        const bool off = parser.isSet(nameOf(row.off));
        if (on && off)
            return refuse(QStringLiteral("--%1 and --%2 contradict each other.").arg(nameOf(row.on), nameOf(row.off)));
        // A switch given in neither form is not recorded, which leaves it to the saved settings.
        // With only the "--no-" form given, "on" is false and that is what gets recorded.
        if (on || off)
            request.switches.emplace_back(row.key.field, on);
    }
    // Each value as the settings file takes it; the last one given counts.
    const auto valueOf = [&parser](const OptionRow& row) { return parser.value(nameOf(row)).toStdString(); };
    // Quotes the last text given for the option; "expected" completes the sentence after "is not".
    const auto badValue = [&](const OptionRow& row, const std::string& expected) {
        return refuse(QStringLiteral("--%1: '%2' is not %3.")
                          .arg(nameOf(row), QString::fromStdString(valueOf(row)), QString::fromStdString(expected)));
    };
    // The texts are checked here but stored unread, each with the key whose parser accepted it.
    for (const ValueRow& row : values) {
        const GivenValue given = readValueRow(parser, row);
        if (given.refusal)
            return refuse(*given.refusal);
        if (given.text)
            request.values.emplace_back(row.key, *given.text);
    }
    // The assignment inside the condition is meant: it stores the parsed time and tests whether
    // there is one. Without the option it is not reached.
    if (parser.isSet(nameOf(kStartAtOption)) && !(request.startAt = pulse::parseStartTime(valueOf(kStartAtOption))))
        return badValue(kStartAtOption, pulse::startTimeWords());
    if (parser.isSet(nameOf(kCountOption))) {
        const std::string text = valueOf(kCountOption);
        // Signs, spaces and empty texts fail here. Nine digits at most keeps the number at or
        // below 999999999, which fits even a 32-bit unsigned long, so stoul() cannot throw.
        const bool digits =
            !text.empty() && text.size() <= 9 && text.find_first_not_of("0123456789") == std::string::npos;
        // stoul() is reached only for plain digits. "000" passes the digit test but is zero and is
        // refused; "007" counts as 7.
        if (!digits || std::stoul(text) == 0)
            return badValue(kCountOption, "a whole number of pulses from 1 to 999999999");
        request.count = std::stoul(text);
    }
    return outcome(Action::RunHeadless, {});
}

// Help and version go to stdout with status 0, a refusal to stderr with the usage status, so a
// script reading stdout does not get error text. The texts carry their own newlines, as fputs()
// adds none.
int printCommandLineOutcome(const CommandLine& commandLine) {
    const bool refused = commandLine.action == CommandLine::Action::Refuse;
    std::fputs(commandLine.text.c_str(), refused ? stderr : stdout);
    return refused ? kExitUsageError : 0;
}

}  // namespace ostrel::app
