#include <QGuiApplication>
#include <gtest/gtest.h>

#include "support/PracticeViews.h"
#include "support/QmlWarnings.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    qputenv("QSG_RHI_BACKEND", "");
    quillmar::test::installPracticeDefaults();
    QGuiApplication app(argc, argv);
    quillmar::test::registerPracticeViews();
    ::testing::InitGoogleTest(&argc, argv);
    quillmar::test::installQmlWarnings();
    return RUN_ALL_TESTS();
}
