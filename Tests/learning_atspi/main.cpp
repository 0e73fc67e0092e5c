#include <QGuiApplication>
#include <gtest/gtest.h>

#include "support/PracticeViews.h"
#include "support/QmlWarnings.h"

int main(int argc, char** argv) {
    // The platform and the accessibility bridge come from the AT-SPI session the test runs in.
    qputenv("QT_QUICK_BACKEND", "software");
    quillmar::test::installPracticeDefaults();
    QGuiApplication app(argc, argv);
    quillmar::test::registerPracticeViews();
    ::testing::InitGoogleTest(&argc, argv);
    quillmar::test::installQmlWarnings();
    return RUN_ALL_TESTS();
}
