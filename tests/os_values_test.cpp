// The small facts of the OS layer that more than one module relies on: which
// errors mean a port is gone, and which second a leap second repeats.
#include <cerrno>

#include <gtest/gtest.h>

#include "os/SerialLine.h"
#include "os/UtcSample.h"

namespace ostrel::os {
namespace {

struct ErrorCase {
    const char* name;
    int error;
    bool gone;
};

class PortGoneTest : public testing::TestWithParam<ErrorCase> {};

// The engine gives the port up and the status says "port lost" on exactly these.
TEST_P(PortGoneTest, OnlyTheErrorsOfAVanishedDeviceMeanThePortIsGone) {
    EXPECT_EQ(isPortGoneError(GetParam().error), GetParam().gone);
}

INSTANTIATE_TEST_SUITE_P(Errors, PortGoneTest,
                         testing::Values(ErrorCase{"UnpluggedUsbAdapter", EIO, true},
                                         ErrorCase{"DriverUnbound", ENODEV, true},
                                         ErrorCase{"NoSuchDeviceBehindTheNode", ENXIO, true},
                                         ErrorCase{"Interrupted", EINTR, false}, ErrorCase{"Busy", EBUSY, false},
                                         ErrorCase{"NotATerminal", ENOTTY, false}, ErrorCase{"NoError", 0, false}),
                         [](const auto& info) { return info.param.name; });

struct SecondCase {
    const char* name;
    std::int64_t seconds;  // since the epoch, UTC
    bool lastOfDay;
};

class LastSecondOfDayTest : public testing::TestWithParam<SecondCase> {};

TEST_P(LastSecondOfDayTest, Only235959IsTheLastSecond) {
    EXPECT_EQ((UtcSample{GetParam().seconds, 999'999'999}.isLastSecondOfDay()), GetParam().lastOfDay);
}

constexpr std::int64_t kDay = UtcSample::kSecondsPerDay;
INSTANTIATE_TEST_SUITE_P(Seconds, LastSecondOfDayTest,
                         testing::Values(SecondCase{"Midnight", 20'000 * kDay, false},
                                         SecondCase{"OneBeforeMidnight", 20'000 * kDay - 1, true},
                                         SecondCase{"TwoBeforeMidnight", 20'000 * kDay - 2, false},
                                         SecondCase{"BeforeTheEpoch", -1, true},
                                         SecondCase{"ADayBeforeTheEpoch", -kDay - 1, true},
                                         SecondCase{"BeforeTheEpochNotLast", -2, false}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace ostrel::os
