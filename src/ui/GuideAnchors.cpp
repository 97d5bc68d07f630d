// Anchors made from the guide's headings, and the heading an anchor names.
#include "ui/GuideAnchors.h"

#include <map>

#include <QTextDocument>

namespace ostrel::ui {

QString headingAnchor(const QString& heading) {
    QString anchor;
    for (const QChar c : heading.trimmed().toLower()) {
        if (c.isLetterOrNumber() || c == u'-' || c == u'_')
            anchor += c;
        else if (c.isSpace())
            anchor += u'-';
    }
    return anchor;
}

QTextBlock headingBlock(const QTextDocument& document, const QString& anchor) {
    std::map<QString, int> seen;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() == 0)
            continue;
        const QString own = headingAnchor(block.text());
        const int repeat = seen[own]++;
        if ((repeat == 0 ? own : own + u'-' + QString::number(repeat)) == anchor)
            return block;
    }
    return {};
}

}  // namespace ostrel::ui
