// Numbered timers of a window, whose ticks the window's OnTimer receives.
#pragma once

#include <chrono>

namespace ostrel::dialog {

class Dialog;

class WindowTimers {
public:
    virtual ~WindowTimers() = default;
    // Arms timer `id` on `window`; setting the same id again replaces it.
    virtual void set(Dialog& window, unsigned id, std::chrono::milliseconds interval) = 0;
    virtual void kill(Dialog& window, unsigned id) = 0;
};

// The window's own timers.
class QtWindowTimers : public WindowTimers {
public:
    void set(Dialog& window, unsigned id, std::chrono::milliseconds interval) override;
    void kill(Dialog& window, unsigned id) override;
};

}  // namespace ostrel::dialog
