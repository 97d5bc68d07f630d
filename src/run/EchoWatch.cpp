// Reads the loopback's echoes until stopped or until the reader fails.
#include "run/EchoWatch.h"

#include <chrono>

namespace ostrel::run {
namespace {

// How long one wait lasts: how soon a stop is heard.
constexpr std::chrono::milliseconds kWait{100};

}  // namespace

EchoWatch::EchoWatch(std::unique_ptr<os::EchoReader> reader, os::EventSignal* signal)
    : reader_(std::move(reader)), signal_(signal), thread_([this](const std::stop_token& stop) { threadMain(stop); }) {}

EchoWatch::~EchoWatch() { stop(); }

void EchoWatch::stop() {
    thread_.request_stop();
    if (thread_.joinable())
        thread_.join();
}

void EchoWatch::threadMain(const std::stop_token& stop) {
    while (!stop.stop_requested()) {
        const os::EchoWait wait = reader_->next(kWait);
        if (wait.outcome == os::EchoWait::Outcome::TimedOut)
            continue;
        EchoItem item;
        if (wait.outcome == os::EchoWait::Outcome::Failed)
            item.error = wait.error != 0 ? wait.error : -1;
        else
            item.echo = wait.echo;
        items_.push(item);
        if (signal_ != nullptr)
            signal_->raise();
        if (item.error != 0)
            return;
    }
}

}  // namespace ostrel::run
