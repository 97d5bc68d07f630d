// A UTC time read from text: the pulse log's own form and the shorter ones a
// user types, for the log's reader and the report's --from and --to.
#pragma once

#include <optional>
#include <string_view>

#include "os/UtcSample.h"

namespace ostrel::status {

// "2026-12-15T08:30:01.000000Z" and the shorter forms: the seconds, their
// fraction and the "Z" may be left off, a space may stand for the "T", and a
// date alone is its midnight. Always UTC. None for a text of another form or a
// date that does not exist.
std::optional<os::UtcSample> parseUtcTimeText(std::string_view text);

}  // namespace ostrel::status
