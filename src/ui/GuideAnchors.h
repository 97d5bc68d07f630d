// The guide's headings by the anchors its links name: "#the-pulse-log" is the
// heading "The pulse log", as the Markdown was written for (lower case, spaces to
// hyphens, punctuation dropped, a repeated heading's anchor numbered "-1", "-2").
#pragma once

#include <QString>
#include <QTextBlock>

class QTextDocument;

namespace ostrel::ui {

// The anchor of heading text `heading`, without its number for a repeat.
QString headingAnchor(const QString& heading);

// The heading block of `document` that `anchor` (without '#') names; an invalid
// block when none does.
QTextBlock headingBlock(const QTextDocument& document, const QString& anchor);

}  // namespace ostrel::ui
