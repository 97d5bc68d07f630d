// Turns a dialog template into widgets, converting dialog units with the dialog font's metrics.
#pragma once

#include <map>
#include <vector>

#include <QRect>
#include <QSize>

#include "res/DialogTemplates.h"

class QDialog;
class QFont;
class QIcon;
class QWidget;

namespace ostrel::dialog {

// Dialog units follow the font: a horizontal unit is a quarter of the average
// character width, a vertical unit an eighth of the character height, so a
// window keeps its proportions at any font size or DPI.
class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);
    int toPixelsX(int units) const;
    int toPixelsY(int units) const;
    QRect toPixels(int x, int y, int width, int height) const;

private:
    int baseX_;
    int baseY_;
};

struct BuiltControls {
    std::map<int, QWidget*> byId;    // controls that have an id
    std::vector<QWidget*> tabStops;  // in tab order
    QSize clientSize;
};

// Creates the template's controls as children of `dialog`, placed and sized in
// pixels, with the template's caption on the dialog. Controls whose texts need
// more room under the current style and font than the template gives grow, and
// the client size with them (see placeTemplateControls).
BuiltControls buildControls(QDialog& dialog, const res::DialogTemplate& dialogTemplate, const QIcon& icon);

}  // namespace ostrel::dialog
