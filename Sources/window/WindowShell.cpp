/*
 * Makes the window library known to the rest of the program: C++ types to QML, view addresses to
 * the frame, and a factory for the preferences object. The types are registered first, so they are
 * in place before the frame learns of the views that may use them. Views are given as resource
 * addresses in plain strings, so moving or renaming a QML file needs a matching change here, which
 * the compiler does not check.
 */
#include "window/WindowShell.h"

#include <QQmlEngine>

#include "frame/ViewRegistry3.h"
#include "frame/WindowShell3.h"
#include "stage/Studio.h"
#include "tools/StudioTool3.h"
#include "window/StudioMenus3.h"
#include "window/StudioPreferences3.h"
#include "window/StudioRegions3.h"
#include "window/StudioView3.h"
#include "window/ToolDirectoryModel3.h"
#include "window/ToolRows3.h"
#include "window/WAVTailPicker3.h"
#include "window/WindowRoot3.h"

namespace quillmar::window {

void registerWindowTypes() {
    // Makes a repeated call harmless, whether it comes directly or through installWindowShell().
    static bool done = false;
    if (done) return;
    done = true;
    constexpr const char* uri = "Quillmar.Shell";
    qmlRegisterType<WindowRoot3>(uri, 1, 0, "WindowRoot3");
    // The QML name differs from the C++ name here, so a search for one does not find the other.
    qmlRegisterType<StudioView3>(uri, 1, 0, "StudioViewModel3");
    qmlRegisterType<ToolDirectoryModel3>(uri, 1, 0, "ToolDirectoryModel3");
    qmlRegisterType<ToolRows3>(uri, 1, 0, "ToolRows3");
    qmlRegisterType<DirectoryScrollLink3>(uri, 1, 0, "DirectoryScrollLink3");
    qmlRegisterType<DirectoryGlyphs3>(uri, 1, 0, "DirectoryGlyphs3");
    qmlRegisterType<StudioMenus3>(uri, 1, 0, "StudioMenus3");
    qmlRegisterType<StudioPreferences3>(uri, 1, 0, "StudioPreferences3");
    qmlRegisterType<StudioRegions3>(uri, 1, 0, "StudioRegions3");
    qmlRegisterType<WAVTailPicker3>(uri, 1, 0, "WAVTailPicker3");
}

void installWindowShell() {
    registerWindowTypes();
    frame::WindowShell3 shell;
    shell.root = QUrl(QStringLiteral("qrc:/qt/qml/Quillmar/Window/Root3.qml"));
    shell.menu = QUrl(QStringLiteral("qrc:/qt/qml/Quillmar/Window/StudioMenu3.qml"));
    shell.preferencesForm = QUrl(QStringLiteral("qrc:/qt/qml/Quillmar/Window/StudioPreferencesForm3.qml"));
    // A frame studio that is not a stage::Studio reaches the form's object as null. The new object
    // is given the caller's parent.
    shell.makePreferences = [](frame::Studio* studio, platform::Defaults& defaults, QObject* parent) -> QObject* {
        return new StudioPreferences3(qobject_cast<stage::Studio*>(studio), defaults, parent);
    };
    // The local shell is moved from, so set its fields above this line.
    frame::setWindowShell(std::move(shell));
    // The two arrangements are this library's own regions, looked up by name like every other view.
    auto& views = frame::ViewRegistry3::shared();
    views.add(QStringLiteral("standard"), QUrl(QStringLiteral("qrc:/qt/qml/Quillmar/Window/Standard3.qml")),
              {{"view", "var"}, {"desk", "var"}, {"studio", "var"}});
    views.add(QStringLiteral("landscape"), QUrl(QStringLiteral("qrc:/qt/qml/Quillmar/Window/Landscape3.qml")),
              {{"view", "var"}, {"desk", "var"}, {"studio", "var"}});
    // The cards and sheets whose panels no library of this version builds show their tool's title.
    const auto title = [&views](const char* name, tools::StudioTool3 tool) {
        // The title is read with the language flag off and then on, and both texts are handed over
        // together.
        views.setTitle(QString::fromLatin1(name), QString::fromStdString(std::string(tools::title(tool, false))),
                       QString::fromStdString(std::string(tools::title(tool, true))));
    };
    title("Blueprint", tools::StudioTool3::blueprint);
}

}  // namespace quillmar::window
