#include <QGuiApplication>
#include <QtQml/QQmlExtensionPlugin>
#include <gtest/gtest.h>

#include "frame/StudioTypes.h"
#include "support/QmlWarnings.h"

Q_IMPORT_QML_PLUGIN(Quillmar_FramePlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_AudioKitPlugin)

int main(int argc, char** argv) {
    // The platform and the accessibility bridge come from the AT-SPI session the test runs in.
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    quillmar::frame::registerStudioTypes();
    ::testing::InitGoogleTest(&argc, argv);
    quillmar::test::installQmlWarnings();
    return RUN_ALL_TESTS();
}
