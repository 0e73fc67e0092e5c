/*
 * Makes the application's C++ types known to QML under one import, once per process. The call must
 * come before an engine loads QML that imports the module. Singletons are registered as factories
 * that run later, separately for each engine, while the other types are either creatable from QML
 * or only nameable there.
 */
#include "frame/StudioTypes.h"

#include <QQmlEngine>

#include "frame/AudioTermination3.h"
#include "frame/BlueprintTicks3.h"
#include "frame/EditCommands3.h"
#include "frame/InSight3.h"
#include "frame/PopupShield3.h"
#include "frame/Feedback3.h"
#include "frame/FocusRegistry3.h"
#include "updater/MacUpdates3.h"
#include "frame/PreferenceHistory3.h"
#include "frame/TrackedProperty3.h"
#include "frame/ReduceMotion3.h"
#include "frame/Studio.h"
#include "frame/StudioLanguage.h"
#include "frame/TextSize3.h"
#include "frame/WindowPalette3.h"
#include "frame/WindowShell3.h"
#include "frame/VelunApp.h"
#include "frame/ViewRegistry3.h"

namespace quillmar::frame {

void registerStudioTypes() {
    // QML registrations belong to the process, not to an engine, so a repeated call has nothing to
    // add and returns at once. The flag is a plain bool without a lock, so calls must come from
    // one thread.
    static bool done = false;
    if (done) return;
    done = true;
    // The curves QML animates with follow the shared flag from now on.
    ReduceMotion3::shared();
    // The module name and version 1.0 are what QML files import; changing either breaks their
    // import lines.
    constexpr const char* uri = "Quillmar.Studio";
    // One view object per engine, owned by it.
    qmlRegisterSingletonType<StudioLanguageView>(uri, 1, 0, "StudioLanguage", [](QQmlEngine* engine, QJSEngine*) {
        // The engine is the parent, so the view goes away with it. The state shared between
        // engines stays in the instance behind the view, not in the view.
        return new StudioLanguageView(engine);
    });
    qmlRegisterSingletonType<ReduceMotionView>(uri, 1, 0, "ReduceMotion3", [](QQmlEngine* engine, QJSEngine*) {
        return new ReduceMotionView(engine);
    });
    qmlRegisterSingletonType<ViewRegistryView>(uri, 1, 0, "ViewRegistry3", [](QQmlEngine* engine, QJSEngine*) {
        return new ViewRegistryView(engine);
    });
    qmlRegisterSingletonType<TextSizeView>(uri, 1, 0, "TextSize3", [](QQmlEngine* engine, QJSEngine*) {
        return new TextSizeView(engine);
    });
    // The QML name differs here from the C++ class, so a search for `FullScreen3` in the C++ code
    // leads to this registration.
    qmlRegisterSingletonType<WindowZoomView>(uri, 1, 0, "FullScreen3", [](QQmlEngine* engine, QJSEngine*) {
        return new WindowZoomView(engine);
    });
    qmlRegisterSingletonType<InSight3>(uri, 1, 0, "InSight3", [](QQmlEngine* engine, QJSEngine*) {
        return new InSight3(engine);
    });
    // These types can be declared as elements in QML, which builds them without arguments, so each
    // needs a constructor that works with none.
    qmlRegisterType<EditCommands3>(uri, 1, 0, "EditCommands3");
    qmlRegisterType<EditFocus3>(uri, 1, 0, "EditFocus3");
    qmlRegisterType<PopupShield3>(uri, 1, 0, "PopupShield3");
    qmlRegisterType<PreferenceHistory3>(uri, 1, 0, "PreferenceHistory3");
    qmlRegisterType<TrackedSetting3>(uri, 1, 0, "TrackedSetting3");
    qmlRegisterType<TrackedProperty3>(uri, 1, 0, "TrackedProperty3");
    qmlRegisterType<HistoryFeedback3>(uri, 1, 0, "HistoryFeedback3");
    qmlRegisterType<PlaybackFeedback3>(uri, 1, 0, "PlaybackFeedback3");
    qmlRegisterType<BlueprintDisplay3>(uri, 1, 0, "BlueprintDisplay3");
    // Shown as the error when QML tries to create one of the types below. They are registered all
    // the same so that QML can use their names, for instance as property types, for objects handed
    // over from C++.
    const QString made = QStringLiteral("made by the application");
    qmlRegisterUncreatableType<EditSource3>(uri, 1, 0, "EditSource3", made);
    qmlRegisterUncreatableType<Studio>(uri, 1, 0, "Studio", made);
    qmlRegisterUncreatableType<AudioTermination3>(uri, 1, 0, "AudioTermination3", made);
    qmlRegisterUncreatableType<updater::MacUpdates3>(uri, 1, 0, "MacUpdates3", made);
    qmlRegisterUncreatableType<updater::MacUpdateCommands3>(uri, 1, 0, "MacUpdateCommands3", made);
    qmlRegisterUncreatableType<VelunApp>(uri, 1, 0, "VelunApp", made);
}

}  // namespace quillmar::frame
