// What the time message after a pulse says: the sentences, the talker that
// sends them and the fixed position that RMC reports, with their words for
// the settings file and the command line.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel::message {

// The sentences written after each whole second's pulse, in this order when both.
enum class Sentences : std::uint8_t { None, Zda, Rmc, ZdaAndRmc };
// The talker of every sentence: GPS alone, or any combination of systems.
enum class Talker : std::uint8_t { Gp, Gn };

// A fixed place in decimal degrees: latitude -90 (south) to 90, longitude -180 (west) to 180.
struct Position {
    double latitudeDeg = 0.0;
    double longitudeDeg = 0.0;
    bool operator==(const Position&) const = default;
};

struct MessageFormat {
    Sentences sentences = Sentences::None;
    Talker talker = Talker::Gp;
    std::optional<Position> position{};  // none: RMC's position fields are empty
    bool operator==(const MessageFormat&) const = default;
};

inline bool sendsZda(Sentences sentences) { return sentences == Sentences::Zda || sentences == Sentences::ZdaAndRmc; }
inline bool sendsRmc(Sentences sentences) { return sentences == Sentences::Rmc || sentences == Sentences::ZdaAndRmc; }

// The speeds the port is set to for the message, 8N1; the default first.
inline constexpr std::uint32_t kDefaultBaud = 9600;
inline constexpr std::array<std::uint32_t, 6> kMessageBauds{4800, 9600, 19200, 38400, 57600, 115200};

// The words of the settings file and the command line, parsed in any case:
// sentences "none", "zda", "rmc", "zda+rmc"; talkers "GP", "GN"; bauds as
// digits, one of kMessageBauds.
const char* sentencesName(Sentences sentences);
std::optional<Sentences> parseSentences(std::string_view text);
// "none, zda, rmc, zda+rmc", for a refusal.
std::string sentencesList();
const char* talkerName(Talker talker);
std::optional<Talker> parseTalker(std::string_view text);
std::optional<std::uint32_t> parseBaud(std::string_view text);
// "4800, 9600, 19200, 38400, 57600, 115200".
std::string baudList();

// Whether both coordinates are numbers within their ranges.
bool isValidPosition(const Position& position);
// "LAT,LON": two decimals in degrees, the comma between them and nothing else
// ("52.2053,0.1218", "-33.9,-70.65"); nothing when either is out of range.
std::optional<Position> parsePosition(std::string_view text);
// The same form, written so that parsePosition reads back the same numbers.
std::string positionName(const Position& position);
// "decimal degrees LAT,LON, latitude -90 to 90 and longitude -180 to 180 (52.2053,0.1218)".
std::string positionWords();

}  // namespace ostrel::message
