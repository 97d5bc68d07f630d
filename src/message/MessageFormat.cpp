// The time message's words: sentences, talkers, speeds and positions, read and written.
#include "message/MessageFormat.h"

#include <charconv>
#include <cmath>
#include <iterator>

namespace ostrel::message {
namespace {

// Turns the time message's settings into words and back. The parsers trim nothing and answer
// nothing for text they can't accept whole, so a caller gets a usable value or a clear refusal.
// Sentences are named, parsed and listed from one table, speeds must appear in kMessageBauds, and
// a position is split, read by parseDegrees and then checked against the ranges. The only shared
// data is constant, so calls need no order.
constexpr double kMaxLatitudeDeg = 90.0;
constexpr double kMaxLongitudeDeg = 180.0;

struct SentencesWord {
    Sentences sentences;
    const char* word;
};
// A new value of Sentences needs a row here: without one, sentencesName calls it "none" and no
// text parses to it. The array's size must equal the rows, since a spare row would hold a null
// word. sentencesList keeps this order.
constexpr std::array<SentencesWord, 4> kSentencesWords{{
    {Sentences::None, "none"},
    {Sentences::Zda, "zda"},
    {Sentences::Rmc, "rmc"},
    {Sentences::ZdaAndRmc, "zda+rmc"},
}};

bool equalIgnoringCase(std::string_view text, std::string_view word) {
    if (text.size() != word.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Folds A to Z by hand, so the locale has no say.
        const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
        const char w = word[i] >= 'A' && word[i] <= 'Z' ? static_cast<char>(word[i] - 'A' + 'a') : word[i];
        if (c != w)
            return false;
    }
    return true;
}

// A whole decimal such as "-33.9" or "52": no exponent, no "inf" or "nan", no spaces.
std::optional<double> parseDegrees(std::string_view text) {
    if (text.empty())
        return std::nullopt;
    // from_chars reads "inf" and "nan" even in fixed format, so letters are stopped here.
    for (const char c : text) {
        if (!(c >= '0' && c <= '9') && c != '.' && c != '-' && c != '+')
            return std::nullopt;
    }
    if (text.front() == '+')
        text.remove_prefix(1);  // from_chars takes no plus sign
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    // from_chars stops without an error at the first character it can't use: "1.2.3" gives 1.2
    // with `end` at the second point, so the whole text must have been read.
    if (error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

}  // namespace

const char* sentencesName(Sentences sentences) {
    for (const SentencesWord& row : kSentencesWords) {
        if (row.sentences == sentences)
            return row.word;
    }
    return "none";
}

std::optional<Sentences> parseSentences(std::string_view text) {
    for (const SentencesWord& row : kSentencesWords) {
        if (equalIgnoringCase(text, row.word))
            return row.sentences;
    }
    return std::nullopt;
}

std::string sentencesList() {
    std::string list;
    for (const SentencesWord& row : kSentencesWords)
        list += (list.empty() ? "" : ", ") + std::string(row.word);
    return list;
}

const char* talkerName(Talker talker) { return talker == Talker::Gn ? "GN" : "GP"; }

std::optional<Talker> parseTalker(std::string_view text) {
    if (equalIgnoringCase(text, "GP"))
        return Talker::Gp;
    if (equalIgnoringCase(text, "GN"))
        return Talker::Gn;
    return std::nullopt;
}

std::optional<std::uint32_t> parseBaud(std::string_view text) {
    std::uint32_t baud = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), baud);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    // A number that reads well may still be no speed on offer: 9601 gets this far and is refused.
    for (const std::uint32_t known : kMessageBauds) {
        if (known == baud)
            return baud;
    }
    return std::nullopt;
}

std::string baudList() {
    std::string list;
    for (const std::uint32_t baud : kMessageBauds)
        list += (list.empty() ? "" : ", ") + std::to_string(baud);
    return list;
}

bool isValidPosition(const Position& position) {
    // Written so that a NaN fails both comparisons.
    return std::fabs(position.latitudeDeg) <= kMaxLatitudeDeg && std::fabs(position.longitudeDeg) <= kMaxLongitudeDeg;
}

std::optional<Position> parsePosition(std::string_view text) {
    // Splits at the first comma; a second one stays in the longitude, where parseDegrees refuses
    // it, as in "1,2,3".
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos)
        return std::nullopt;
    const std::optional<double> latitude = parseDegrees(text.substr(0, comma));
    const std::optional<double> longitude = parseDegrees(text.substr(comma + 1));
    if (!latitude || !longitude)
        return std::nullopt;
    const Position position{*latitude, *longitude};
    if (!isValidPosition(position))
        return std::nullopt;
    return position;
}

std::string positionName(const Position& position) {
    // The shortest text that reads back as the same double; fixed notation of
    // the smallest double takes some 330 characters.
    char buffer[720];
    // Fixed notation because parseDegrees refuses an exponent. The errors go unread since two
    // numbers of some 330 characters and a comma fit in 720.
    char* end = std::to_chars(buffer, std::end(buffer), position.latitudeDeg, std::chars_format::fixed).ptr;
    *end++ = ',';
    end = std::to_chars(end, std::end(buffer), position.longitudeDeg, std::chars_format::fixed).ptr;
    return std::string(buffer, end);
}

std::string positionWords() {
    return "decimal degrees LAT,LON, latitude -90 to 90 and longitude -180 to 180 (52.2053,0.1218)";
}

}  // namespace ostrel::message
