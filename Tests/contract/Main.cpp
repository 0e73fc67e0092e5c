// Every view library registered as the program registers them, in one offscreen GUI application with
// settings that never reach the user's file.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

#include "desk/DeskServices3.h"
#include "editors/EditorViews3.h"
#include "frame/Studio.h"
#include "instruments/InstrumentViews3.h"
#include "panels/PanelViews3.h"
#include "patterns/PatternViews.h"
#include "performance/ClassicViews3.h"
#include "performance/RackModel3.h"
#include "phrase/PhraseViews.h"
#include "platform/defaults/Defaults.h"
#include "platform/defaults/fake/MemoryDefaults.h"
#include "recording/InsertPanel3.h"
#include "scripts/OpusDemo.h"
#include "scripts/OpusOpen.h"
#include "scripts/ScriptViews.h"
#include "stage/Studio.h"
#include "strings/StringBoardView3.h"
#include "support/QmlWarnings.h"
#include "transcription/TranscriptionViews.h"
#include "window/WindowShell.h"

Q_IMPORT_QML_PLUGIN(Quillmar_FramePlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_DeskPlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_EditorsPlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_PanelsPlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_ScriptsPlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_RecordingPlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_PhrasePlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_PatternsPlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_StringsPlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_InstrumentsPlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_PerformancePlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_TranscriptionPlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_WindowPlugin)

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    qputenv("QT_QUICK_CONTROLS_STYLE", "Basic");
    QTemporaryDir home;
    for (const char* folder : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        qputenv(folder, (home.path() + QLatin1Char('/') + QLatin1String(folder)).toUtf8());
    qputenv("HOME", home.path().toUtf8());
    quillmar::platform::installDefaults(std::make_shared<quillmar::platform::MemoryDefaults>());
    QGuiApplication app(argc, argv);
    quillmar::frame::setStudioFactory(quillmar::stage::makeStage);
    quillmar::desk::DeskServices3::install(quillmar::scripts::opus::open, [] { return quillmar::scripts::opus::demo(); });
    quillmar::editors::registerEditorViews();
    quillmar::panels::registerPanelViews();
    quillmar::scripts::registerScriptViews();
    quillmar::recording::registerRecordingViews();
    quillmar::phrase::registerPhraseViews();
    quillmar::patterns::registerPatternViews();
    quillmar::strings::registerStringViews();
    quillmar::instrument::registerInstrumentViews();
    quillmar::performance::registerPerformanceViews();
    quillmar::performance::registerClassicViews();
    quillmar::transcription::registerViews();
    quillmar::window::installWindowShell();
    ::testing::InitGoogleTest(&argc, argv);
    quillmar::test::installQmlWarnings();
    return RUN_ALL_TESTS();
}
