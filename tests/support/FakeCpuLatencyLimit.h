// The cores' latency limit as the test says it is: held or refused with an errno,
// each hold and release counted.
#pragma once

#include "os/CpuLatencyLimit.h"

namespace ostrel::test {

class FakeCpuLatencyLimit final : public os::CpuLatencyLimit {
public:
    int refusal = 0;  // the errno a hold gets; 0: it is held
    int holds = 0;    // holds that took
    int releases = 0;

    int hold() override {
        if (refusal != 0)
            return refusal;
        if (!held_)
            ++holds;
        held_ = true;
        return 0;
    }
    void release() override {
        if (held_)
            ++releases;
        held_ = false;
    }
    bool held() const override { return held_; }

private:
    bool held_ = false;
};

}  // namespace ostrel::test
