// The loopback's words, each figure made by the duration formatters.
#include "status/WireWords.h"

#include <cstdlib>

#include "pulse/Loopback.h"
#include "text/DurationText.h"

namespace ostrel::status {

// Puts an EchoAccount into phrases for display. echoWords picks the one state that applies and,
// for a measured echo, joins signedEcho, echoMethodLine and utcBoundWords, which itself extends
// utcBoundFigure. An empty string or an empty optional means there is nothing to say, and callers
// test for it before adding punctuation.
std::string signedEcho(std::int64_t ns) {
    const std::string size = std::abs(ns) < 1'000'000 ? text::microsecondsText(ns) : text::millisecondsText(ns, 3);
    return (ns >= 0 ? "+" : "") + size;
}

std::string echoMethodLine(const EchoAccount& echo) {
    if (!echo.input || !echo.method)
        return {};
    return std::string("echo on ") + pulse::echoInputName(*echo.input) + " " + pulse::echoMethodWords(*echo.method);
}

std::optional<std::string> utcBoundFigure(const EchoAccount& echo) {
    if (!echo.lastUtcBoundNs)
        return std::nullopt;
    return "within \u00b1" + text::millisecondsText(*echo.lastUtcBoundNs, 1, text::Rounding::Up) + " of UTC";
}

std::optional<std::string> utcBoundWords(const EchoAccount& echo) {
    const std::optional<std::string> figure = utcBoundFigure(echo);
    if (!figure || !echo.lastEchoNs)
        return std::nullopt;
    // The echo is an upper bound of the edge's lateness: the input's interrupt latency is in it.
    const std::int64_t echoNs = *echo.lastEchoNs;
    // The stored bound already contains the echo, so the echo's size is taken off again to show
    // the clock's share. A bound of 1'203'200 ns with an echo of 3'200 ns reads "within ±1.3 ms of
    // UTC: clock error bound 1.2 ms, edge +3.2 µs at most".
    return *figure + ": clock error bound " +
           text::millisecondsText(*echo.lastUtcBoundNs - std::abs(echoNs), 1, text::Rounding::Up) + ", edge " +
           signedEcho(echoNs) + " at most";
}

std::string echoWords(const EchoAccount& echo) {
    if (!echo.on)
        return {};
    if (echo.problem)
        return "no echo read: " + *echo.problem;
    const std::string how = echoMethodLine(echo);
    // Tested before lastEchoNs, so that missing echoes are not hidden behind an older echo that
    // may still be stored.
    if (echo.noEchoInARow > 0)
        return "no echo from the last " + std::to_string(echo.noEchoInARow) + " pulse" +
               (echo.noEchoInARow == 1 ? "" : "s") + " (" + how + ")";
    if (!echo.lastEchoNs)
        return "waiting for the first echo (" + how + ")";
    std::string words = signedEcho(*echo.lastEchoNs) + ", " + how;
    if (const std::optional<std::string> bound = utcBoundWords(echo))
        words += "; " + *bound;
    return words;
}

std::string echoTally(const EchoAccount& echo) {
    // Before the first pairing the tally would read "0 of 0", so it stays empty.
    if (!echo.on || echo.echoed + echo.noEcho == 0)
        return {};
    const std::uint64_t paired = echo.echoed + echo.noEcho;
    return std::to_string(echo.echoed) + " of " + std::to_string(paired) + " pulse" + (paired == 1 ? "" : "s") +
           " seen on the wire";
}

}  // namespace ostrel::status
