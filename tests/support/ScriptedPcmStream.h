// A sound stream whose writes and recoveries answer from a script.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "os/linux/sound/RecoveringWrite.h"

namespace ostrel::test {

// Answers each write and each recovery from a script, and keeps what reached the stream.
class ScriptedStream : public os::linux_sound::PcmWriteCalls {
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

}  // namespace ostrel::test
