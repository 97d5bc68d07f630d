// The time display's text for one clock sample.
#pragma once

#include <string>

#include "os/UtcSample.h"

namespace ostrel::status {

// Writes into `text` the hour, minute and second without leading zeros, then
// the hundredths (milliseconds / 10) as two digits: 12:00:07.005 is
// "12:0:7.00", 9:59:59.999 is "9:59:59.99". Reuses `text`'s storage.
//
// `leapSecond`: the kernel reports an inserted leap second in progress
// (TIME_OOP), during which the clock reads 23:59:59 a second time; that second
// is then shown as "23:59:60.xx". Any other reading is shown as it is.
void formatTimeText(const os::UtcSample& sample, std::string& text, bool leapSecond = false);

}  // namespace ostrel::status
