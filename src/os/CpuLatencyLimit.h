// A limit on how deep the cores may sleep when idle: while it is held, the kernel
// keeps every core in idle states it leaves within the limit, so that an input's
// interrupt is taken, and timestamped, without a deep C-state's exit before it.
#pragma once

namespace ostrel::os {

class CpuLatencyLimit {
public:
    virtual ~CpuLatencyLimit() = default;

    // Holds the limit at 0 µs until release() or the object's end; a second hold
    // while held does nothing. @return 0, or the errno that refused it (EACCES: the
    // device is usually root's alone).
    virtual int hold() = 0;
    // Lets the cores sleep as deep as they like again; nothing when not held.
    virtual void release() = 0;
    virtual bool held() const = 0;
};

}  // namespace ostrel::os
