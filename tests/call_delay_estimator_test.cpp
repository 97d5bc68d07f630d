// The estimate of how long the DTR-low call takes on a port, under scripted call durations.
#include <gtest/gtest.h>

#include "support/DurationLists.h"

#include "timing/CallDelayEstimator.h"

using ostrel::timing::CallDelayEstimator;
using std::chrono::microseconds;
using std::chrono::nanoseconds;

namespace {

using namespace ostrel;

struct EstimateCase {
    const char* name;
    std::vector<long> callsUs;  // durations in µs, in order; a negative one stands for a reopened port
    // Compared only with the estimate after the last entry; estimates along the way are not
    // checked.
    long expectedUs;
    std::vector<bool> expectedOutliers;  // per call; empty: none
};

class EstimateTable : public testing::TestWithParam<EstimateCase> {};

// Feeds the row's calls in order to one estimator and keeps what observe returns for each. A reset
// adds no entry, so expectedOutliers lines up with the observed calls, not with callsUs.
TEST_P(EstimateTable, FollowsTheMedianOfRecentCalls) {
    const EstimateCase& row = GetParam();
    CallDelayEstimator estimator;
    std::vector<bool> outliers;
    for (long call : row.callsUs) {
        if (call < 0) {
            estimator.reset();
            continue;
        }
        outliers.push_back(estimator.observe(microseconds{call}));
    }
    EXPECT_EQ(estimator.estimate(), microseconds{row.expectedUs});
    // An empty list skips the comparison, so such a row accepts whatever observe returned.
    if (!row.expectedOutliers.empty()) {
        EXPECT_EQ(outliers, row.expectedOutliers);
    }
}

using test::join;
using test::repeat;

// OnlyTheLastSixtyCount needs its 31 fast calls: the last 60 then hold 29 of 500 µs and 31 of 10
// µs, so the median is 10. In OneStallIsReportedAndLeftOut the stall is the eleventh of 13 calls,
// hence true at index 10.
INSTANTIATE_TEST_SUITE_P(
    Calls, EstimateTable,
    testing::Values(
        EstimateCase{"NothingSeenIsZero", {}, 0, {}}, EstimateCase{"Steady", repeat(20, 30), 20, {}},
        EstimateCase{"OneStallIsReportedAndLeftOut",
                     join({repeat(20, 10), {900}, repeat(20, 2)}),
                     20,
                     {false, false, false, false, false, false, false, false, false, false, true, false, false}},
        EstimateCase{"SlowFirstCallsGiveWayToTheSteadyOnes", join({{400, 300, 200}, repeat(20, 10)}), 20, {}},
        EstimateCase{"APortThatGotSlowerIsFollowed", join({repeat(20, 10), repeat(300, 40)}), 300, {}},
        EstimateCase{"ReopenedPortStartsFromZero", join({repeat(200, 10), {-1}}), 0, {}},
        EstimateCase{"ReopenedPortLearnsItsOwnDelay", join({repeat(200, 10), {-1}, repeat(30, 3)}), 30, {}},
        EstimateCase{"CappedAtFiveMilliseconds", repeat(8000, 5), 5000, {}},
        EstimateCase{"OnlyTheLastSixtyCount", join({repeat(500, 60), repeat(10, 31)}), 10, {}}),
    [](const testing::TestParamInfo<EstimateCase>& info) { return std::string(info.param.name); });

// A duration below zero, as a clock stepping back could give, must leave the estimate at zero.
TEST(CallDelayEstimator, NeverNegative) {
    CallDelayEstimator estimator;
    estimator.observe(nanoseconds{-500});
    EXPECT_EQ(estimator.estimate(), nanoseconds{0});
}

}  // namespace
