/*
 * Runs the companion as one GUI application: it builds a quit guard, hands it to the QML window as
 * an initial property and returns the event loop's exit code.
 */
#include "frame/AudioCompanion3.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QUrl>

#include "frame/AudioTermination3.h"
#include "frame/StudioTypes.h"

namespace quillmar::frame {

int AudioCompanion3::run(int& argc, char** argv) {
    QGuiApplication app(argc, argv);
    registerStudioTypes();
    // Declared before the engine so it is destroyed after it; the QML side holds only a raw
    // pointer.
    AudioTermination3 termination;
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.setInitialProperties({{"termination", QVariant::fromValue(&termination)}});
    engine.load(QUrl(QStringLiteral("qrc:/quillmar/windows/CompanionWindow.qml")));
    if (engine.rootObjects().isEmpty()) return 1;
    return app.exec();
}

}  // namespace quillmar::frame
