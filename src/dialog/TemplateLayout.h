// Makes room for controls whose texts need more space than their template gives.
#pragma once

#include <vector>

#include <QRect>
#include <QSize>

namespace ostrel::dialog {

struct TemplatePlacement {
    std::vector<QRect> controls;  // in the order given
    QSize clientSize;
};

// Grows each control to `needed` where its template rectangle is smaller, and
// keeps the template's arrangement: a control moves right by what the controls
// to its left in its row grew, and down by what the controls above it in its
// column grew, and never less than a control whose template edge is further
// left (or up) moved, so that aligned columns and rows stay aligned. Gaps stay
// as drawn. The window grows with its controls, keeping its tightest margin.
// All sizes in pixels; `needed` has one entry per rectangle.
TemplatePlacement placeTemplateControls(const std::vector<QRect>& templateRects, const std::vector<QSize>& needed,
                                        QSize templateClientSize);

}  // namespace ostrel::dialog
