// The keys of section "Initial" with their defaults, options and words, and their reading and writing.
#include "settings/PulseSettings.h"

#include <array>
#include <chrono>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "pulse/WordCase.h"
#include "settings/SettingsStore.h"

namespace ostrel::settings {
namespace {

using pulse::lowerCase;

// clang-format off
constexpr std::array kSwitchKeys{
    //        name          field                        window headless option
    SwitchKey{"1PPS",       &PulseSettings::pps,         0,     0,       "pps",
              "a pulse at each turn of the second (1 PPS).", "no 1 PPS pulse."},
    SwitchKey{"Tick",       &PulseSettings::tick,        1,     0,       "tick",
              "a click through the sound card at the turn.", "no tick."},
    SwitchKey{"Click",      &PulseSettings::beep,        0,     0,       "beep",
              "a 2000 Hz beep of 3 ms at the turn.", "no beep."},
    SwitchKey{"PreTick",    &PulseSettings::preTrigger,  0,     0,       "pretrig",
              "a pulse 50 ms before the turn (Pre-trig).", "no pre-trigger pulse."},
    SwitchKey{"LogPulses",  &PulseSettings::logPulses,   0,     0,       "log",
              "logs each pulse to the day's CSV file.", "no pulse log."},
    SwitchKey{"Compensate", &PulseSettings::compensate,  1,     1,       nullptr, nullptr, nullptr},
    SwitchKey{"HoldUnsynchronized", &PulseSettings::holdUnsynchronized, 0, 0, "hold-unsynchronized",
              "no pulse while the kernel does not trust its clock (not synchronized, or its error bound above "
              "--hold-above).", "pulses whether the kernel trusts its clock or not.", true},
};
// clang-format on

// Each value key's field, for the templates below.
constexpr auto kWidth = [](auto& values) -> auto& { return values.shape.width; };
// The `auto&` parameter lets one accessor serve both ways: readInto() assigns through the
// reference it returns, and writeOf() gets a const one from const settings.
constexpr auto kLines = [](auto& values) -> auto& { return values.shape.lines; };
constexpr auto kRest = [](auto& values) -> auto& { return values.shape.rest; };
constexpr auto kPeriod = [](auto& values) -> auto& { return values.schedule.period; };
constexpr auto kOffset = [](auto& values) -> auto& { return values.schedule.offset; };
constexpr auto kScale = [](auto& values) -> auto& { return values.schedule.scale; };
constexpr auto kHoldAbove = [](auto& values) -> auto& { return values.schedule.holdAboveError; };
constexpr auto kSentences = [](auto& values) -> auto& { return values.timeMessage.sentences; };
constexpr auto kTalker = [](auto& values) -> auto& { return values.timeMessage.talker; };
constexpr auto kPosition = [](auto& values) -> auto& { return values.timeMessage.position; };
// This field and the three after it lie directly in PulseSettings, outside shape, schedule and
// timeMessage, so writePulseSettings() has to compare each of them with its default by name.
constexpr auto kBaud = [](auto& values) -> auto& { return values.baud; };
constexpr auto kMessageDelay = [](auto& values) -> auto& { return values.messageDelay; };
constexpr auto kLoopback = [](auto& values) -> auto& { return values.loopback; };
constexpr auto kEchoWindow = [](auto& values) -> auto& { return values.echoWindow; };

// `parse` into `field`, or nothing when it does not read.
template <auto field, auto parse>
bool readInto(const std::string& text, PulseSettings& values) {
    // `parse` sees the text alone, not the other settings. When it fails, the field keeps what it
    // held before, and that is how a default or fallback survives a text that cannot be read.
    const auto value = parse(text);
    if (value)
        field(values) = *value;
    return value.has_value();
}

// The explicit std::string lets `name` return a std::string or anything one can be built from,
// such as a string view.
template <auto field, auto name>
std::string writeOf(const PulseSettings& values) {
    return std::string(name(field(values)));
}

// The number is written without its unit, so the unit is fixed by the Duration that a row names:
// with std::chrono::milliseconds, 20 ms is written as "20". Changing that type would change what
// the numbers already in a file mean.
template <typename Duration>
std::string countOf(Duration duration) {
    return std::to_string(duration.count());
}

// A closed list: `values` in the order offered, each written as `name` gives
// it. An enumerated setting is its list and one row of these.
template <auto name, const auto& values>
std::vector<std::string> namesOf() {
    // The lists are template arguments, so the function takes no parameters and a row of the table
    // can hold it as it is.
    std::vector<std::string> names;
    for (const auto value : values)
        names.emplace_back(name(value));
    return names;
}

// The value whose name `text` is, in any case.
template <auto name, const auto& values>
auto parseNamed(const std::string& text) -> std::optional<std::remove_cvref_t<decltype(values[0])>> {
    // The first match wins, so no two names in a list may differ by case alone. The whole text has
    // to match: blanks around the word are not skipped here.
    for (const auto value : values)
        if (lowerCase(name(value)) == lowerCase(text))
            return value;
    return std::nullopt;
}

// "UTC, TAI or GPS", or in lower case "utc, tai or gps".
template <auto name, const auto& values, bool lower = false>
std::string namedList() {
    const std::vector<std::string> names = namesOf<name, values>();
    std::string list;
    // The separator is chosen by the place of the name it precedes: none before the first, " or "
    // before the last, a comma before the others. Two names therefore give "A or B", and a single
    // name stands alone.
    for (std::size_t i = 0; i < names.size(); ++i)
        list += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + (lower ? lowerCase(names[i]) : names[i]);
    return list;
}

// In these lists the order is the one in which the choices are offered. For the rest, the time
// scale and the loopback the list also decides what can be read, through parseNamed(), so a value
// left out of it could be written but not read back. The lines, the sentences and the talker have
// parsers of their own.
constexpr os::ModemLines kLineValues[] = {os::ModemLines::Dtr, os::ModemLines::Rts, os::ModemLines::DtrAndRts};
constexpr pulse::PulseRest kRestValues[] = {pulse::PulseRest::Asserted, pulse::PulseRest::Deasserted};
constexpr pulse::TimeScale kScaleValues[] = {pulse::TimeScale::Utc, pulse::TimeScale::Tai, pulse::TimeScale::Gps};
// This list gives the choices alone: the text is read by message::parseSentences() and described
// by message::sentencesList(), so a new value needs a look at all three.
constexpr message::Sentences kSentenceValues[] = {message::Sentences::None, message::Sentences::Zda,
                                                  message::Sentences::Rmc, message::Sentences::ZdaAndRmc};
// The words and the choices come from here, the reading from message::parseTalker(), so the two
// have to agree.
constexpr message::Talker kTalkerValues[] = {message::Talker::Gp, message::Talker::Gn};

// A position, or none for the empty text: RMC's position fields are then empty.
std::optional<std::optional<message::Position>> parsePositionOrNone(const std::string& text) {
    // The outer optional says whether the text could be read, the inner one whether there is a
    // position. The type is spelled out because a bare std::nullopt would mean "unreadable", and
    // an empty setting would then be reported as unusable.
    if (text.empty())
        return std::optional<message::Position>{};
    if (const std::optional<message::Position> position = message::parsePosition(text))
        return position;
    return std::nullopt;
}

// The reverse of parsePositionOrNone(): no position becomes the empty text, which reads back as
// none.
std::string positionOrNoneName(const std::optional<message::Position>& position) {
    return position ? message::positionName(*position) : std::string();
}

std::string baudName(std::uint32_t baud) { return std::to_string(baud); }

// The choices go through baudName(), as the stored value does, so a choice and the text written
// for it are the same.
std::vector<std::string> baudChoices() {
    std::vector<std::string> names;
    for (const std::uint32_t baud : message::kMessageBauds)
        names.push_back(baudName(baud));
    return names;
}
// One list feeds the reading, the words and the choices of Loopback, so a value added here appears
// in all three.
constexpr pulse::Loopback kLoopbackValues[] = {pulse::Loopback::None, pulse::Loopback::Dcd, pulse::Loopback::Dsr,
                                               pulse::Loopback::Cts, pulse::Loopback::Ri};

// An offset as the file writes it, or in µs as the program's own words write it.
std::optional<std::chrono::microseconds> parseOffsetWritten(const std::string& text) {
    // The two signs look alike but are different characters, and either may be typed or pasted.
    // The length cut off is in bytes, not characters, and "us" takes its place: "250µs" is handed
    // to pulse::parseOffset() as "250us".
    for (const std::string_view micro : {"\u00b5s", "\u03bcs"})  // the micro sign, and the Greek letter mu
        if (text.ends_with(micro))
            return pulse::parseOffset(text.substr(0, text.size() - micro.size()) + "us");
    return pulse::parseOffset(text);
}

// clang-format off
const std::array kValueKeys{
    ValueKey{"PulseWidth", "width", "ms",
             readInto<kWidth, pulse::parsePulseWidth>, writeOf<kWidth, countOf<std::chrono::milliseconds>>,
             [] { return pulse::pulseWidthWords(); }, nullptr,
             [] { return "With --headless: how long each pulse lasts, " + pulse::pulseWidthLimitsWords() + "."; },
             ValueRange{0, pulse::kMaxPulseWidth.count()}, nullptr},
    ValueKey{"PulseLine", "line", "line",
             readInto<kLines, pulse::parsePulseLines>, writeOf<kLines, pulse::pulseLinesName>,
             namedList<pulse::pulseLinesName, kLineValues>, [] { return std::string("dtr, rts or both"); },
             [] { return std::string("With --headless: the line(s) that carry the pulse: dtr, rts or both."); },
             std::nullopt, namesOf<pulse::pulseLinesName, kLineValues>},
    ValueKey{"PulseRest", "rest", "rest",
             readInto<kRest, parseNamed<pulse::pulseRestName, kRestValues>>, writeOf<kRest, pulse::pulseRestName>,
             namedList<pulse::pulseRestName, kRestValues>, nullptr,
             [] { return "With --headless: the lines' level between pulses, " +
                         namedList<pulse::pulseRestName, kRestValues>() + "; the pulse goes to the other."; },
             std::nullopt, namesOf<pulse::pulseRestName, kRestValues>},
    ValueKey{"Period", "period", "period",
             readInto<kPeriod, pulse::parsePeriod>, writeOf<kPeriod, pulse::periodName>,
             [] { return "one of " + pulse::periodList(); }, nullptr,
             [] { return "With --headless: the time between pulses, on the time grid: " + pulse::periodList() +
                         " (1s is one pulse at each turn of the second)."; },
             std::nullopt, namesOf<pulse::periodName, pulse::kPulsePeriods>},
    ValueKey{"Offset", "offset", "offset",
             readInto<kOffset, parseOffsetWritten>, writeOf<kOffset, pulse::offsetName>,
             [] { return pulse::offsetWords(); }, nullptr,
             [] { return "With --headless: added to every pulse's place on the grid, " + pulse::offsetWords() +
                         "; less than half the period."; },
             std::nullopt, nullptr},
    ValueKey{"TimeScale", "scale", "scale",
             readInto<kScale, parseNamed<pulse::timeScaleName, kScaleValues>>, writeOf<kScale, pulse::timeScaleName>,
             namedList<pulse::timeScaleName, kScaleValues>, namedList<pulse::timeScaleName, kScaleValues, true>,
             [] { return "With --headless: the time scale of the grid and of the time shown: " +
                         namedList<pulse::timeScaleName, kScaleValues, true>() + "."; },
             std::nullopt, namesOf<pulse::timeScaleName, kScaleValues>},
    ValueKey{"HoldAboveErrorMs", "hold-above", "ms",
             readInto<kHoldAbove, pulse::parseHoldAboveError>, writeOf<kHoldAbove, countOf<std::chrono::milliseconds>>,
             [] { return pulse::holdAboveErrorWords(); }, nullptr,
             [] { return "With --headless and --hold-unsynchronized: the kernel's error bound above which no pulse "
                         "leaves, " + pulse::holdAboveErrorWords() + " (10 unless saved)."; },
             ValueRange{1, pulse::kMaxHoldAboveError.count()}, nullptr},
    ValueKey{"TimeMessage", "message", "sentences",
             readInto<kSentences, message::parseSentences>, writeOf<kSentences, message::sentencesName>,
             [] { return message::sentencesList(); }, nullptr,
             [] { return "With --headless and a port: the NMEA time sentences written on the port's data line "
                         "after each whole second's pulse, naming its UTC second: " + message::sentencesList() +
                         " (none unless saved)."; },
             std::nullopt, namesOf<message::sentencesName, kSentenceValues>},
    ValueKey{"Baud", "baud", "baud",
             readInto<kBaud, message::parseBaud>, writeOf<kBaud, baudName>,
             [] { return "one of " + message::baudList(); }, nullptr,
             [] { return "With --message: the port's speed for the time message, 8N1, one of " +
                         message::baudList() + " (9600 unless saved)."; },
             std::nullopt, baudChoices},
    ValueKey{"MessageDelay", "message-delay", "ms",
             readInto<kMessageDelay, message::parseMessageDelay>, writeOf<kMessageDelay, countOf<std::chrono::milliseconds>>,
             [] { return message::messageDelayWords(); }, nullptr,
             [] { return "With --message: after the pulse's target, when the message's first character leaves, " +
                         message::messageDelayWords() + "; it must end before the next pulse."; },
             ValueRange{0, message::kMaxMessageDelay.count()}, nullptr},
    ValueKey{"Talker", "talker", "talker",
             readInto<kTalker, message::parseTalker>, writeOf<kTalker, message::talkerName>,
             namedList<message::talkerName, kTalkerValues>, nullptr,
             [] { return "With --message: the talker of the sentences, " +
                         namedList<message::talkerName, kTalkerValues>() + " (GP unless saved)."; },
             std::nullopt, namesOf<message::talkerName, kTalkerValues>},
    ValueKey{"Position", "position", "LAT,LON",
             readInto<kPosition, parsePositionOrNone>, writeOf<kPosition, positionOrNoneName>,
             [] { return message::positionWords() + ", or nothing for none"; }, nullptr,
             [] { return "With --message rmc: the fixed place RMC reports, " + message::positionWords() +
                         "; without one its position fields are empty."; },
             std::nullopt, nullptr},
    ValueKey{"Loopback", "loopback", "input",
             readInto<kLoopback, parseNamed<pulse::loopbackName, kLoopbackValues>>,
             writeOf<kLoopback, pulse::loopbackName>,
             namedList<pulse::loopbackName, kLoopbackValues>, namedList<pulse::loopbackName, kLoopbackValues, true>,
             [] { return "With --headless or --check: the input the pulse line is wired back to, read for each edge's "
                         "echo: " +
                         namedList<pulse::loopbackName, kLoopbackValues, true>() +
                         " (DTR drives DCD or DSR, RTS drives CTS or RI)."; },
             std::nullopt, namesOf<pulse::loopbackName, kLoopbackValues>, "none"},
    ValueKey{"EchoWindowMs", "echo-window", "ms",
             readInto<kEchoWindow, pulse::parseEchoWindow>, writeOf<kEchoWindow, countOf<std::chrono::milliseconds>>,
             [] { return pulse::echoWindowWords(); }, nullptr,
             [] { return "With --headless and --loopback: how long after its call an edge's echo may come, " +
                         pulse::echoWindowWords() + "."; },
             ValueRange{0, pulse::kMaxEchoWindow.count()}, nullptr},
};
// clang-format on

// Stands for a key that is not stored: no stored value can hold a line break.
const std::string kAbsent = "\n";

// Names are compared exactly, case included, unlike the words of a value. The pointer leads into
// the table and stays valid for the whole run of the program.
const SwitchKey* switchKeyNamed(std::string_view name) {
    for (const SwitchKey& key : kSwitchKeys)
        if (name == key.name)
            return &key;
    return nullptr;
}

// What a switch's stored text reads as: off when it cannot be read.
std::int32_t storedSwitch(const std::string& stored) { return parseSwitch(stored).value_or(0); }

// A key counts as stored whatever its text is, even an empty one or one that cannot be read,
// because the text is compared with kAbsent and not parsed.
bool anyValueKeyStored(const SettingsStore& store) {
    for (const ValueKey& key : kValueKeys)
        if (store.readString(kPulseSection, key.name, kAbsent) != kAbsent)
            return true;
    return false;
}

}  // namespace

// The span looks into a table that lives as long as the program, so a caller may keep it.
std::span<const SwitchKey> switchKeys() { return kSwitchKeys; }

// Returns the number itself, not just 0 or 1: "5" gives 5, and the caller decides that anything
// but 0 is on. Nothing is returned for text that is neither one of the words nor a number in
// range.
std::optional<std::int32_t> parseSwitch(const std::string& text) {
    const std::string word = lowerCase(text);
    if (word == "true" || word == "yes" || word == "on")
        return 1;
    if (word == "false" || word == "no" || word == "off")
        return 0;
    // A minus sign is taken off, but a plus sign is not accepted. A lone "-" leaves no digits and
    // is refused below.
    const bool negative = word.starts_with('-');
    const std::string digits = negative ? word.substr(1) : word;
    // Ten digits at most: no overflow on the way.
    if (digits.empty() || digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    // With one to ten digits and nothing else, std::stoll() can neither throw nor overflow.
    const std::int64_t number = std::stoll(digits);
    // The range is that of a signed and an unsigned 32-bit number together, from -2147483648 to
    // 4294967295. Refusing 4294967296 matters: cut to 32 bits it would become 0, and a number that
    // means on would read as off.
    if (negative ? number > std::int64_t{1} << 31 : number > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    // Numbers above 2147483647 wrap to negative ones: 4294967295 becomes -1. No number but 0
    // becomes 0, so on stays on.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(negative ? -number : number));
}

// These words have to follow parseSwitch(); unreadableShapeText() shows them to the user as what
// the file may hold.
std::string switchWords() {
    return "0 for off or 1 for on (any other whole number is on), true or false, yes or no, on or off";
}

// Works on its own copy and touches the switches alone. It is for comparing or showing settings
// where 5, -1 and 1 should all count as the same "on".
PulseSettings switchesOnOrOff(PulseSettings values) {
    for (const SwitchKey& key : kSwitchKeys)
        values.*key.field = values.*key.field != 0 ? 1 : 0;
    return values;
}

std::span<const ValueKey> valueKeys() { return kValueKeys; }

// Exact in case, as for the switches, and null for a name that is not in the table, which includes
// the port's key and the switches' names.
const ValueKey* valueKeyNamed(std::string_view name) {
    for (const ValueKey& key : kValueKeys)
        if (name == key.name)
            return &key;
    return nullptr;
}

// A row without words of its own for the option uses those for the file. TimeScale has both, "utc,
// tai or gps" for the option and "UTC, TAI or GPS" for the file; Period has one text for both.
std::string optionWords(const ValueKey& key) { return (key.optionAccepted ? key.optionAccepted : key.accepted)(); }

// Just the port and the switches depend on the mode. The value keys keep the defaults that
// PulseSettings itself gives them, which is what lets writePulseSettings() compare with a plain
// PulseSettings.
PulseSettings windowDefaults() {
    PulseSettings values;
    values.port = kWindowDefaultPort;
    for (const SwitchKey& key : kSwitchKeys)
        values.*key.field = key.windowDefault;
    return values;
}

// By the table, Compensate is the one switch that starts on here, while the window starts with
// Tick on as well.
PulseSettings headlessDefaults() {
    PulseSettings values;
    values.port = kHeadlessDefaultPort;
    for (const SwitchKey& key : kSwitchKeys)
        values.*key.field = key.headlessDefault;
    return values;
}

// The port, the switches and the shape start from `fallback`; the other value keys start from the
// defaults of PulseSettings. Texts that cannot be read are collected as "name=text" for
// unreadableShapeText(), and a null `unreadableShape` leaves them unreported.
PulseSettings readPulseSettings(const SettingsStore& store, const PulseSettings& fallback,
                                std::vector<std::string>* unreadableShape) {
    PulseSettings values;
    values.port = store.readString(kPulseSection, kPortKey, fallback.port);
    for (const SwitchKey& key : kSwitchKeys) {
        // Asking with kAbsent as the default tells a missing key from one stored with empty text:
        // the first takes the fallback, the second is unreadable.
        const std::string text = store.readString(kPulseSection, key.name, kAbsent);
        const std::optional<std::int32_t> value = text == kAbsent ? fallback.*key.field : parseSwitch(text);
        // A stored switch that cannot be read is off, even where the fallback is on: with
        // "Tick=maybe" the tick is off and the text is reported. storedSwitch() follows the same
        // rule when writing.
        values.*key.field = value.value_or(0);
        if (!value && unreadableShape)
            unreadableShape->push_back(std::string(key.name) + "=" + text);
    }
    // After the switches: the width's limit depends on PreTick.
    values.shape = fallback.shape;
    for (const ValueKey& key : kValueKeys) {
        const std::string text = store.readString(kPulseSection, key.name, kAbsent);
        // The order of the tests matters: read() does the actual setting, so it must come before
        // the test of `unreadableShape`, or nothing would be read when no list is asked for. A
        // text that fails leaves the field as it was.
        if (text != kAbsent && !key.read(text, values) && unreadableShape)
            unreadableShape->push_back(std::string(key.name) + "=" + text);
    }
    return values;
}

// Writes as little as it can, so that a user's own spelling and texts that could not be read
// survive a save that does not concern them. Each decision is made against what the store holds at
// that moment.
void writePulseSettings(SettingsStore& store, const PulseSettings& values) {
    store.writeString(kPulseSection, kPortKey, values.port);
    for (const SwitchKey& key : kSwitchKeys) {
        const std::string stored = store.readString(kPulseSection, key.name, kAbsent);
        const bool on = values.*key.field != 0;
        // A stored switch is rewritten when it turns from on to off or back, not when just its
        // spelling differs: "yes" stays while the switch is on and becomes 0 when it goes off.
        // Unreadable text counts as off and stays until the switch is turned on. A switch not yet
        // stored is written at once, unless its row has writtenOnceChosen; then it waits until it
        // differs from the window's default.
        if (stored != kAbsent ? on != (storedSwitch(stored) != 0)
                              : !key.writtenOnceChosen || values.*key.field != key.windowDefault)
            store.writeInt(kPulseSection, key.name, values.*key.field);
    }
    // While every value setting is at its default and none is stored, none is added to the file.
    // The comparison has to cover each field that a row of kValueKeys writes: a change in a field
    // missing here would not be saved if it were the only one. The store is searched last, and
    // just when all the rest is equal.
    const PulseSettings defaults;
    if (values.shape == defaults.shape && values.schedule == defaults.schedule &&
        values.timeMessage == defaults.timeMessage && values.baud == defaults.baud &&
        values.messageDelay == defaults.messageDelay && values.loopback == defaults.loopback &&
        values.echoWindow == defaults.echoWindow && !anyValueKeyStored(store))
        return;
    // Once one value key is stored or differs from its default, they are all written, those at
    // their defaults too.
    for (const ValueKey& key : kValueKeys) {
        const std::string text = key.write(values);
        const std::string stored = store.readString(kPulseSection, key.name, kAbsent);
        // A throwaway to read into: what counts is whether the stored text can be read, not what
        // it gives.
        PulseSettings probe;
        const bool unreadable = stored != kAbsent && !key.read(stored, probe);
        // Text that cannot be read is kept while the setting is at its default, since nobody has
        // chosen another value. "TimeScale=XYZ" thus stays through a save with the default scale
        // and is replaced once a different one is chosen.
        if (!(unreadable && text == key.write(PulseSettings{})))
            store.writeString(kPulseSection, key.name, text);
    }
}

// Takes the "name=text" entries that readPulseSettings() collects and gives one line for each,
// without a line break at the end; an empty list gives an empty text.
std::string unreadableShapeText(const std::vector<std::string>& unreadable) {
    std::string text;
    for (const std::string& value : unreadable) {
        // The first '=' is the one that ends the name, as no key in the tables has one; the stored
        // text after it may hold more.
        const std::string name = value.substr(0, value.find('='));
        std::string accepted, used;
        if (switchKeyNamed(name) != nullptr) {
            accepted = switchWords();
            // Matches readPulseSettings(), which turns an unreadable switch off whatever its
            // default is.
            used = "off";
        } else if (const ValueKey* key = valueKeyNamed(name)) {
            accepted = key->accepted();
            // The default is given as the file would write it, so a duration appears as a bare
            // number.
            used = key->write(PulseSettings{});
        } else {
            // A name that is in neither table has no accepted words to show, so its entry gives no
            // line.
            continue;
        }
        // The std::string in the middle is needed: two plain character pointers cannot be added.
        // The line break goes before each line but the first.
        text += (text.empty() ? "" : "\n") + std::string("The saved setting ") + value + " cannot be used (" +
                accepted + "): " + used + " is used in its place until another is chosen; the file keeps it as it is.";
    }
    return text;
}

}  // namespace ostrel::settings
