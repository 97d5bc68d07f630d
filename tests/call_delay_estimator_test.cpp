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
        EstimateCase{"ReopenedPortLearnsItsOwnDelay", join({repeat(200, 10), {-1}, repeat(30, 8)}), 30, {}},
        EstimateCase{"CappedAtFiveMilliseconds", repeat(8000, 8), 5000, {}},
        EstimateCase{"OnlyTheLastSixtyCount", join({repeat(500, 60), repeat(10, 31)}), 10, {}}),
    [](const testing::TestParamInfo<EstimateCase>& info) { return std::string(info.param.name); });

// The aim each call leaves for the pulse that follows it: one call alone sets
// nothing, an outlier is told from the second call on (and the first is judged
// then), and the aim moves to the median as calls come in, a seventh of the way
// for each call beyond the first, never above the shortest call while it learns.
struct AimCase {
    const char* name;
    std::vector<long> callsUs;
    std::vector<long> aimsUs;            // after each call
    std::vector<bool> learning;          // after each call; empty: learnt from the eighth on
    std::vector<bool> expectedOutliers;  // per call; empty: none
};

class AimTable : public testing::TestWithParam<AimCase> {};

TEST_P(AimTable, AimsAtEachPulseFromWhatTheCallsShow) {
    const AimCase& row = GetParam();
    CallDelayEstimator estimator;
    std::vector<long> aims;
    std::vector<bool> outliers;
    std::vector<bool> learning;
    for (long call : row.callsUs) {
        outliers.push_back(estimator.observe(microseconds{call}));
        aims.push_back(static_cast<long>(std::chrono::duration_cast<microseconds>(estimator.estimate()).count()));
        learning.push_back(estimator.learning());
    }
    EXPECT_EQ(aims, row.aimsUs);
    EXPECT_EQ(outliers, row.expectedOutliers.empty() ? std::vector<bool>(row.callsUs.size()) : row.expectedOutliers);
    if (!row.learning.empty()) {
        EXPECT_EQ(learning, row.learning);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Calls, AimTable,
    testing::Values(AimCase{"ColdFirstCallSetsNothing",
                            join({{700}, repeat(70, 9)}),
                            {0, 0, 10, 20, 30, 40, 50, 60, 70, 70},
                            {true, true, true, true, true, true, true, true, false, false},
                            {}},
                    AimCase{
                        "SlowAdaptersSteadyCalls", repeat(301, 9), {0, 43, 86, 129, 172, 215, 258, 301, 301}, {}, {}},
                    AimCase{"EarlyOutlierIsToldAndLeftOut",
                            join({{70, 70, 900}, repeat(70, 7)}),
                            {0, 10, 10, 20, 30, 40, 50, 60, 70, 70},
                            {},
                            {false, false, true, false, false, false, false, false, false, false}},
                    AimCase{"PortThatGotSlowerIsFollowedStepByStep",
                            join({repeat(70, 8), repeat(700, 8)}),
                            {0, 10, 20, 30, 40, 50, 60, 70, 70, 70, 250, 340, 430, 520, 610, 700},
                            {},
                            {false, false, false, false, false, false, false, false, true, true, true, false, false,
                             false, false, false}},
                    AimCase{"PortThatGotFasterIsFollowedAtOnce",
                            join({repeat(700, 8), repeat(70, 3)}),
                            {0, 100, 200, 300, 400, 500, 600, 700, 70, 70, 70},
                            {},
                            {}}),
    [](const testing::TestParamInfo<AimCase>& info) { return std::string(info.param.name); });

// A duration below zero, as a clock stepping back could give, must leave the estimate at zero.
TEST(CallDelayEstimator, NeverNegative) {
    CallDelayEstimator estimator;
    estimator.observe(nanoseconds{-500});
    EXPECT_EQ(estimator.estimate(), nanoseconds{0});
}

}  // namespace
