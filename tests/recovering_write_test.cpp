// A sound written to a stream that refuses it: recovered and written again, or
// counted as lost, never waited for.
#include "os/linux/sound/RecoveringWrite.h"
#include "support/ScriptedPcmStream.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {

using ostrel::os::linux_sound::WriteOutcome;
using ostrel::os::linux_sound::writeRecovering;
using ostrel::test::ScriptedStream;

constexpr unsigned long kTickFrames = 4;

struct WriteCase {
    std::string name;
    std::vector<long> writeAnswers;
    int recoverAnswer;
    WriteOutcome outcome;
    std::vector<int> recoveredFrom;
    bool tickPlayed;
};

void PrintTo(const WriteCase& row, std::ostream* out) { *out << row.name; }

const std::vector<WriteCase> kWriteCases = {
    {"TakenAtOnce", {4}, 0, WriteOutcome::Written, {}, true},
    // The sound server's plugin reports that the stream ran dry after the last tick.
    {"UnderrunReportedAtTheNextWriteIsRecoveredAndPlayed", {-EPIPE, 4}, 0, WriteOutcome::Recovered, {-EPIPE}, true},
    {"SuspendedStreamIsRecoveredAndPlayed", {-ESTRPIPE, 4}, 0, WriteOutcome::Recovered, {-ESTRPIPE}, true},
    {"RefusedAgainAfterRecoveryIsLost", {-EPIPE, -EPIPE}, 0, WriteOutcome::Lost, {-EPIPE}, false},
    {"FailedRecoveryIsLostWithoutASecondWrite", {-EPIPE}, -EIO, WriteOutcome::Lost, {-EPIPE}, false},
    // Waiting for room would hold the caller: the sound is lost instead.
    {"FullBufferIsLostWithoutWaiting", {-EAGAIN}, 0, WriteOutcome::Lost, {}, false},
    {"DeviceGoneIsLostWithoutRecovery", {-ENODEV}, 0, WriteOutcome::Lost, {}, false},
    {"PartlyTakenIsLost", {2}, 0, WriteOutcome::Lost, {}, false},
};

class RecoveringWrite : public testing::TestWithParam<WriteCase> {};

TEST_P(RecoveringWrite, RecoversOnlyARefusalThatPreparingMends) {
    const WriteCase& row = GetParam();
    const std::string tick = "TICK";
    ScriptedStream stream(row.writeAnswers, row.recoverAnswer);

    EXPECT_EQ(writeRecovering(stream, tick.data(), kTickFrames), row.outcome);

    EXPECT_EQ(stream.writes, row.writeAnswers.size()) << "each scripted answer used, no more";
    EXPECT_EQ(stream.recoveredFrom, row.recoveredFrom);
    EXPECT_EQ(stream.lastFramesOffered, kTickFrames) << "a retry offers the whole sound again";
    if (row.tickPlayed) {
        EXPECT_EQ(stream.played, std::vector<std::string>{tick}) << "the tick reached the stream whole";
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, RecoveringWrite, testing::ValuesIn(kWriteCases),
                         [](const auto& info) { return info.param.name; });

}  // namespace
