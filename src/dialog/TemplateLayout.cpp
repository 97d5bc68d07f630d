// The placement of a template's controls once their texts have been measured.
#include "dialog/TemplateLayout.h"

#include <algorithm>
#include <numeric>

namespace ostrel::dialog {
namespace {

// One axis of the layout: where each control starts, how long the template
// draws it, how long it must be, and its extent across the axis.
struct Span {
    int start;
    int length;
    int needed;
    int crossStart;
    int crossEnd;
};

bool sharesBand(const Span& a, const Span& b) { return a.crossStart < b.crossEnd && b.crossStart < a.crossEnd; }

// @return how far each control moves along the axis.
std::vector<int> shiftsAlong(const std::vector<Span>& spans) {
    std::vector<std::size_t> order(spans.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return spans[a].start < spans[b].start; });
    std::vector<int> shifts(spans.size(), 0);
    int shiftSoFar = 0;  // the largest shift of any control that starts further back
    for (std::size_t first = 0; first < order.size();) {
        // Controls that start at the same place move together.
        std::size_t last = first;
        while (last < order.size() && spans[order[last]].start == spans[order[first]].start)
            ++last;
        int shift = shiftSoFar;
        for (std::size_t i = first; i < last; ++i) {
            const Span& control = spans[order[i]];
            for (std::size_t j = 0; j < first; ++j) {
                const Span& before = spans[order[j]];
                if (before.start + before.length <= control.start && sharesBand(before, control))
                    shift = std::max(shift, shifts[order[j]] + before.needed - before.length);
            }
        }
        for (std::size_t i = first; i < last; ++i)
            shifts[order[i]] = shift;
        shiftSoFar = shift;
        first = last;
    }
    return shifts;
}

// The window's new length along the axis: its old length, or what its controls
// now reach plus the smallest margin the template left behind them.
int grownLength(const std::vector<Span>& spans, const std::vector<int>& shifts, int templateLength) {
    int templateReach = 0;
    int newReach = 0;
    for (std::size_t i = 0; i < spans.size(); ++i) {
        templateReach = std::max(templateReach, spans[i].start + spans[i].length);
        newReach = std::max(newReach, spans[i].start + shifts[i] + spans[i].needed);
    }
    const int margin = std::max(0, templateLength - templateReach);
    return std::max(templateLength, newReach + margin);
}

}  // namespace

TemplatePlacement placeTemplateControls(const std::vector<QRect>& templateRects, const std::vector<QSize>& needed,
                                        QSize templateClientSize) {
    std::vector<Span> horizontal;
    std::vector<Span> vertical;
    for (std::size_t i = 0; i < templateRects.size(); ++i) {
        const QRect& rect = templateRects[i];
        const int width = std::max(rect.width(), needed[i].width());
        const int height = std::max(rect.height(), needed[i].height());
        horizontal.push_back({rect.x(), rect.width(), width, rect.y(), rect.y() + rect.height()});
        vertical.push_back({rect.y(), rect.height(), height, rect.x(), rect.x() + rect.width()});
    }
    const std::vector<int> right = shiftsAlong(horizontal);
    const std::vector<int> down = shiftsAlong(vertical);

    TemplatePlacement placement;
    for (std::size_t i = 0; i < templateRects.size(); ++i)
        placement.controls.emplace_back(templateRects[i].x() + right[i], templateRects[i].y() + down[i],
                                        horizontal[i].needed, vertical[i].needed);
    placement.clientSize = QSize(grownLength(horizontal, right, templateClientSize.width()),
                                 grownLength(vertical, down, templateClientSize.height()));
    return placement;
}

}  // namespace ostrel::dialog
