// The user's line for each kind of priority grant.
#include "status/PriorityGrantText.h"

#include <gtest/gtest.h>

using namespace ostrel::status;

namespace ostrel::run {
namespace {

using os::PriorityGrant;

using Kind = PriorityGrant::Kind;

// The name becomes the last part of the test's full name, so each must be unique and hold only
// letters, digits or underscores. The grant's braces give kind, value and whether it came through
// the kit, in that order.
struct TextCase {
    const char* name;
    PriorityGrant grant;
    std::string text;
};

class PriorityGrantText : public testing::TestWithParam<TextCase> {};

TEST_P(PriorityGrantText, NamesWhatWasObtained) { EXPECT_EQ(priorityGrantText(GetParam().grant), GetParam().text); }

// Real-time and nice each appear with and without the kit, because the kit is named in a different
// place: before the brackets for real-time, inside them for nice. With Kind::None the value 0 must
// not show up in the text.
INSTANTIATE_TEST_SUITE_P(
    Grants, PriorityGrantText,
    testing::Values(
        TextCase{"OwnRealTime", {Kind::RealTime, 99, false}, "real-time priority: granted (SCHED_FIFO 99)"},
        TextCase{"RealTimeViaKit",
                 {Kind::RealTime, 20, true},
                 "real-time priority: granted via RealtimeKit (SCHED_FIFO 20)"},
        TextCase{"OwnNice", {Kind::Nice, -20, false}, "real-time priority: refused, pulses less exact (nice -20)"},
        TextCase{"NiceViaKit",
                 {Kind::Nice, -15, true},
                 "real-time priority: refused, pulses less exact (nice -15 via RealtimeKit)"},
        TextCase{"Nothing", {Kind::None, 0, false}, "real-time priority: refused, pulses less exact"}),
    [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ostrel::run
