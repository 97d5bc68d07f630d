// The five styles and fonts the layout tests try a window under, and a guard
// that puts one in place for a test and restores the application's own after.
#pragma once

#include <string>

#include <gtest/gtest.h>
#include <QApplication>
#include <QFont>
#include <QStyle>
#include <QStyleFactory>

namespace ostrel::test {

struct LookCase {
    const char* name;
    const char* style;
    const char* fontFamily;  // "" for the default
    int pointSize;           // 0 for the default
};

inline const LookCase kLookCases[] = {{"Fusion", "Fusion", "", 0},
                                      {"FusionLargeFont", "Fusion", "", 16},
                                      {"FusionMonospace", "Fusion", "DejaVu Sans Mono", 0},
                                      {"Adwaita", "Adwaita", "", 0},
                                      {"AdwaitaLargeFont", "Adwaita", "", 16}};

class ScopedLook {
public:
    explicit ScopedLook(const LookCase& look)
        : savedStyle_(QApplication::style()->name()), savedFont_(QApplication::font()) {
        available_ = QStyleFactory::keys().contains(QString::fromLatin1(look.style), Qt::CaseInsensitive);
        if (!available_)
            return;
        QApplication::setStyle(QString::fromLatin1(look.style));
        QFont font = *look.fontFamily ? QFont(QString::fromLatin1(look.fontFamily)) : savedFont_;
        if (*look.fontFamily)
            font.setStyleHint(QFont::Monospace);
        if (look.pointSize)
            font.setPointSize(look.pointSize);
        QApplication::setFont(font);
    }
    ~ScopedLook() {
        QApplication::setStyle(savedStyle_);
        QApplication::setFont(savedFont_);
    }
    ScopedLook(const ScopedLook&) = delete;
    ScopedLook& operator=(const ScopedLook&) = delete;

    // Whether the style is installed (scripts/setup --test installs it).
    bool available() const { return available_; }

private:
    QString savedStyle_;
    QFont savedFont_;
    bool available_ = false;
};

}  // namespace ostrel::test
