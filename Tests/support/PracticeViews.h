#pragma once

// The views the practice panel shows and hosts (instruments, string boards, the performance rack, the
// score-script panel), registered and imported as the program does for a test program of the practice
// panel alone. Include it in the program's main only: the plugin imports must stand once.

#include <QtQml/QQmlExtensionPlugin>

#include "frame/StudioTypes.h"
#include "instruments/InstrumentViews3.h"
#include "learning/PracticePanel3.h"
#include "performance/ClassicViews3.h"
#include "performance/RackModel3.h"
#include "scripts/ScriptViews.h"
#include "strings/StringBoardView3.h"

Q_IMPORT_QML_PLUGIN(Quillmar_FramePlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_StringsPlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_InstrumentsPlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_DeskPlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_PerformancePlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_ScriptsPlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_LearningPlugin)

namespace quillmar::test {

// Call it once the application object exists.
inline void registerPracticeViews() {
    frame::registerStudioTypes();
    strings::registerStringViews();
    instrument::registerInstrumentViews();
    performance::registerPerformanceViews();
    performance::registerClassicViews();
    scripts::registerScriptViews();
    learning::registerLearningViews();
}

}  // namespace quillmar::test
