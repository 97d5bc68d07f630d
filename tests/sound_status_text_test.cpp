// The sounds' status line: what the user reads about the tick's delay and aim.
#include "status/SoundStatusText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ostrel::status;

namespace {

using namespace std::chrono_literals;
using ostrel::os::SoundReport;

// One row of the table: a report and the exact line it must give. Fields a row leaves out keep the
// defaults of SoundReport, so a row names just what matters to it. The name becomes part of the
// test's name, so it must be unique and made of letters, digits and underscores.
struct SoundLineCase {
    std::string name;
    SoundReport report;
    std::string line;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SoundLineCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const SoundLineCase& row, std::ostream* out) { *out << row.name; }

// The delay is rounded to a tenth of a millisecond: 42'651 us is 42.651 ms and reads 42.7 ms.
const std::vector<SoundLineCase> kSoundLineCases = {
    {"NothingChosenNothingLostSaysNothing", {}, ""},
    {"StreamRunningBeforeTheFirstTurn", {.streaming = true}, "Sound: starting"},
    {"AimedShowsTheDelayInMilliseconds",
     {.streaming = true, .aimed = true, .outputDelay = 42'651us, .played = 3},
     "Sound: aimed at the turn, output delay 42.7 ms"},
    {"DelayUnknownSaysItPlaysAtTheTurn",
     {.streaming = true, .played = 3},
     "Sound: output delay unknown, played at the turn"},
    {"LateAndLostAreCounted",
     {.streaming = true, .aimed = true, .outputDelay = 40ms, .played = 9, .late = 2, .lost = 1},
     "Sound: aimed at the turn, output delay 40.0 ms, 2 late, 1 lost"},
    {"LostSoundsStayShownAfterStop", {.played = 9, .lost = 4}, "Sound: off, 4 lost"},
    // Its thread was refused a raise: the sounds still play, and the line says so.
    {"RefusedPriorityIsSaid",
     {.streaming = true, .aimed = true, .outputDelay = 40ms, .played = 9, .priority = ostrel::os::PriorityGrant{}},
     "Sound: aimed at the turn, output delay 40.0 ms, normal priority"},
    {"RealTimePriorityGoesUnsaid",
     {.streaming = true,
      .played = 9,
      .priority = ostrel::os::PriorityGrant{ostrel::os::PriorityGrant::Kind::RealTime, 98, false}},
     "Sound: output delay unknown, played at the turn"},
};

class SoundStatusLine : public testing::TestWithParam<SoundLineCase> {};

// The whole line is compared, so the separators and the order of the parts count too.
TEST_P(SoundStatusLine, SaysHowTheSoundsPlay) {
    EXPECT_EQ(ostrel::status::soundLine(GetParam().report), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(Rows, SoundStatusLine, testing::ValuesIn(kSoundLineCases),
                         [](const auto& info) { return info.param.name; });

}  // namespace
