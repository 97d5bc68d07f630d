// The tests' main: a QApplication on the offscreen platform, then every test.
#include <cstdlib>

#include <gtest/gtest.h>
#include <QApplication>

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ostrelo"));
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
