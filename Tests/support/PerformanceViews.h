#pragma once

// The views the performance desk shows and hosts (instruments, string boards, the performance rack, the
// score-script panel), registered and imported as the program does for a test program of the desk or a
// panel over it. Include it in the program's main only: the plugin imports must stand once.

#include <QtQml/QQmlExtensionPlugin>

#include "instruments/InstrumentViews3.h"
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

namespace quillmar::test {

// Call it once the application object exists.
inline void registerPerformanceDeskViews() {
    strings::registerStringViews();
    instrument::registerInstrumentViews();
    performance::registerPerformanceViews();
    performance::registerClassicViews();
    scripts::registerScriptViews();
}

}  // namespace quillmar::test
