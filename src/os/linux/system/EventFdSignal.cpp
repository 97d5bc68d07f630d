// Raising and hearing the event signal through an eventfd.
#include "os/linux/system/EventFdSignal.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

#include <QSocketNotifier>

namespace ostrel::os::linux_event {

EventFdSignal::EventFdSignal() : fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

EventFdSignal::~EventFdSignal() {
    notifier_.reset();
    if (fd_ >= 0)
        ::close(fd_);
}

void EventFdSignal::raise() {
    if (fd_ < 0)
        return;
    // Fails only when the count would overflow, and then the watcher is woken already.
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(fd_, &one, sizeof one);
}

// The notifier is made once and only switched off after: a handler may stop
// the watch from inside itself, while the notifier is still delivering.
void EventFdSignal::watch(std::function<void()> handler) {
    handler_ = std::move(handler);
    if (fd_ < 0)
        return;
    if (!notifier_ && handler_) {
        notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { take(); });
    }
    if (notifier_)
        notifier_->setEnabled(static_cast<bool>(handler_));
}

void EventFdSignal::take() {
    std::uint64_t count = 0;
    if (::read(fd_, &count, sizeof count) != sizeof count)
        return;  // nothing was pending
    // A copy: the handler may replace itself.
    if (const std::function<void()> handler = handler_)
        handler();
}

}  // namespace ostrel::os::linux_event
