// The dialog kit's own placement: controls grow to their texts and the
// template's rows, columns and gaps stay as drawn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialog/TemplateLayout.h"

namespace {

using ostrel::dialog::placeTemplateControls;
using ostrel::dialog::TemplatePlacement;

struct PlacementCase {
    std::string name;
    std::vector<QRect> templateRects;
    std::vector<QSize> needed;
    QSize templateClient;
    std::vector<QRect> expectedControls;
    QSize expectedClient;
};

class PlacementTable : public testing::TestWithParam<PlacementCase> {};

TEST_P(PlacementTable, KeepsTheTemplatesArrangement) {
    const PlacementCase& row = GetParam();
    const TemplatePlacement placement = placeTemplateControls(row.templateRects, row.needed, row.templateClient);
    ASSERT_EQ(placement.controls.size(), row.expectedControls.size());
    for (std::size_t i = 0; i < row.expectedControls.size(); ++i)
        EXPECT_EQ(placement.controls[i], row.expectedControls[i]) << "control " << i;
    EXPECT_EQ(placement.clientSize, row.expectedClient);
}

// Two rows of a label and a field, as the main window draws them: labels at
// x 10, fields at x 60, a margin of 10 to the right and below.
const std::vector<QRect> kTwoRows = {QRect(10, 10, 40, 20), QRect(60, 10, 80, 20),  //
                                     QRect(10, 40, 40, 20), QRect(60, 40, 80, 20)};

INSTANTIATE_TEST_SUITE_P(
    Layout, PlacementTable,
    testing::Values(
        PlacementCase{"TextsThatFitChangeNothing",
                      kTwoRows,
                      {QSize(30, 15), QSize(80, 20), QSize(40, 10), QSize(50, 20)},
                      QSize(150, 70),
                      kTwoRows,
                      QSize(150, 70)},
        PlacementCase{"AWiderLabelMovesEveryFieldOfItsColumnAndKeepsTheRightMargin",
                      kTwoRows,
                      {QSize(55, 20), QSize(80, 20), QSize(40, 20), QSize(80, 20)},
                      QSize(150, 70),
                      {QRect(10, 10, 55, 20), QRect(75, 10, 80, 20), QRect(10, 40, 40, 20), QRect(75, 40, 80, 20)},
                      QSize(165, 70)},
        PlacementCase{"ATallerFirstRowMovesTheRowBelowAndKeepsTheBottomMargin",
                      kTwoRows,
                      {QSize(40, 26), QSize(80, 20), QSize(40, 20), QSize(80, 20)},
                      QSize(150, 70),
                      {QRect(10, 10, 40, 26), QRect(60, 10, 80, 20), QRect(10, 46, 40, 20), QRect(60, 46, 80, 20)},
                      QSize(150, 76)},
        // A control in another band does not push, but the window still grows to hold it.
        PlacementCase{"AWiderLastControlGrowsOnlyTheWindow",
                      {QRect(10, 10, 40, 20), QRect(10, 40, 120, 20)},
                      {QSize(40, 20), QSize(150, 20)},
                      QSize(140, 70),
                      {QRect(10, 10, 40, 20), QRect(10, 40, 150, 20)},
                      QSize(170, 70)},
        // The gap of 20 between the two buttons stays as drawn.
        PlacementCase{"GapsBetweenControlsStayAsDrawn",
                      {QRect(10, 10, 30, 20), QRect(60, 10, 30, 20)},
                      {QSize(45, 20), QSize(30, 20)},
                      QSize(100, 40),
                      {QRect(10, 10, 45, 20), QRect(75, 10, 30, 20)},
                      QSize(115, 40)}),
    [](const testing::TestParamInfo<PlacementCase>& info) { return info.param.name; });

}  // namespace
