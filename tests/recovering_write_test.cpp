// A sound written to a stream that refuses it: recovered and written again, or
// counted as lost, never waited for.
#include "os/linux/sound/RecoveringWrite.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {

using ostrel::os::linux_sound::PcmWriteCalls;
using ostrel::os::linux_sound::WriteOutcome;
using ostrel::os::linux_sound::writeRecovering;

constexpr unsigned long kTickFrames = 4;

// Answers each write and each recovery from a script, and keeps what reached the stream.
class ScriptedStream : public PcmWriteCalls {
public:
    ScriptedStream(std::vector<long> writeAnswers, int recoverAnswer)
        : writeAnswers_(std::move(writeAnswers)), recoverAnswer_(recoverAnswer) {}

    long writeFrames(const void* samples, unsigned long frames) override {
        const long answer = writeAnswers_.at(writes++);
        if (answer > 0)
            played.push_back({static_cast<const char*>(samples), static_cast<std::size_t>(answer)});
        lastFramesOffered = frames;
        return answer;
    }
    int recover(int error) override {
        recoveredFrom.push_back(error);
        return recoverAnswer_;
    }

    std::size_t writes = 0;
    unsigned long lastFramesOffered = 0;
    std::vector<int> recoveredFrom;
    std::vector<std::string> played;

private:
    std::vector<long> writeAnswers_;
    int recoverAnswer_;
};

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
