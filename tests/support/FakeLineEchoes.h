// The loopback's readers scripted: each open() recorded, each echo given as the
// test pushes it, from any thread; a reader waits for one as the real ones do.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "os/LineEcho.h"
#include "os/PortNode.h"

namespace ostrel::test {

class FakeLineEchoes final : public os::LineEchoes {
public:
    // What open() makes: a reader by `method` (DCD only may have the line
    // discipline), or, with `openError`, none.
    os::EchoMethod method = os::EchoMethod::PpsLineDiscipline;
    int openError = 0;
    std::string fallbackReason;
    // "echo open 7 /dev/ttyS3 input 0" and "echo reader closed", appended here when
    // set; from the thread that opens and destroys the readers.
    std::vector<std::string>* trace = nullptr;

    // The next wait of the reader open now (or the next one opened) gives `wait`.
    void push(const os::EchoWait& wait) {
        {
            const std::lock_guard lock(shared_->mutex);
            shared_->waits.push_back(wait);
        }
        shared_->ready.notify_all();
    }
    void pushEcho(std::int64_t utcNs, std::uint64_t edgeCount, bool rising) {
        os::EchoWait wait;
        wait.outcome = os::EchoWait::Outcome::Echo;
        wait.echo = {utcNs, edgeCount, rising};
        push(wait);
    }
    // Readers alive now.
    int openReaders() const {
        const std::lock_guard lock(shared_->mutex);
        return shared_->readers;
    }

    os::EchoOpening open(os::PortHandle port, const std::string& devicePath, os::EchoInput input) override {
        if (trace != nullptr)
            trace->push_back("echo open " + std::to_string(port) + " " + devicePath + " input " +
                             std::to_string(static_cast<int>(input)));
        os::EchoOpening opening;
        opening.fallbackReason = fallbackReason;
        if (openError != 0) {
            opening.error = openError;
            return opening;
        }
        const os::EchoMethod made = input == os::EchoInput::Dcd ? method : os::EchoMethod::ModemWait;
        opening.reader = std::make_unique<Reader>(shared_, input, made, trace);
        return opening;
    }

private:
    struct Shared {
        mutable std::mutex mutex;
        std::condition_variable ready;
        std::deque<os::EchoWait> waits;
        int readers = 0;
    };
    class Reader final : public os::EchoReader {
    public:
        Reader(std::shared_ptr<Shared> shared, os::EchoInput input, os::EchoMethod method,
               std::vector<std::string>* trace)
            : shared_(std::move(shared)), input_(input), method_(method), trace_(trace) {
            const std::lock_guard lock(shared_->mutex);
            ++shared_->readers;
        }
        ~Reader() override {
            if (trace_ != nullptr)
                trace_->push_back("echo reader closed");
            const std::lock_guard lock(shared_->mutex);
            --shared_->readers;
        }
        os::EchoInput input() const override { return input_; }
        os::EchoMethod method() const override { return method_; }
        os::EchoWait next(std::chrono::nanoseconds timeout) override {
            std::unique_lock lock(shared_->mutex);
            if (!shared_->ready.wait_for(lock, timeout, [&] { return !shared_->waits.empty(); }))
                return {};
            const os::EchoWait wait = shared_->waits.front();
            shared_->waits.pop_front();
            return wait;
        }

    private:
        std::shared_ptr<Shared> shared_;
        os::EchoInput input_;
        os::EchoMethod method_;
        std::vector<std::string>* trace_;
    };

    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

// A port's node as the test says it is: by default a UART on the board.
class FakePortNodes final : public os::PortNodeReader {
public:
    os::PortNode node = [] {
        os::PortNode made;
        made.kind = os::PortNode::Kind::CharacterDevice;
        made.driver = "serial8250";
        return made;
    }();
    os::PortNode describe(const std::string&) override { return node; }
};

}  // namespace ostrel::test
