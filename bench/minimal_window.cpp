// The smallest Qt Widgets program, built as the product is: one window with one
// label. The start and memory benchmark runs it beside ostrelo, so that what Qt
// itself costs on this machine stands apart from what the program adds.
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QLabel window(QStringLiteral("12:00:00"));
    window.setWindowTitle(QStringLiteral("Minimal"));
    window.show();
    return QApplication::exec();
}
