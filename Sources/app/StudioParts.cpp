// Everything the studio window shows, registered once: the program's entry and the person-level tests,
// which run the same window in-process, both call this, so there is one list.
#include "app/StudioParts.h"

#include <QtQml/qqmlextensionplugin.h>

#include "audiokit/AudioKitViews.h"
#include "automation/Commands.h"
#include "companion/AppMixerView3.h"
#include "companion/AudioCompanion3.h"
#include "companion/SessionQuitGuard3.h"
#include "automation/LiveControl.h"
#include "canvas/CanvasViews.h"
#include "desk/DeskServices3.h"
#include "editors/EditorViews3.h"
#include "frame/Launcher.h"
#include "frame/Studio.h"
#include "ideadesk/IdeaDeskViews.h"
#include "ideas/IdeaViews.h"
#include "panels/PanelViews3.h"
#include "phrase/PhraseViews.h"
#include "patterns/PatternViews.h"
#include "patterns/StrudelDrafts3.h"
#include "recording/InsertPanel3.h"
#include "rigs/RigViews.h"
#include "scripts/OpusDemo.h"
#include "scripts/OpusOpen.h"
#include "scenes/SceneViews.h"
#include "scripts/ScriptViews.h"
#include "stage/Studio.h"
#include "instruments/InstrumentViews3.h"
#include "learning/LearningViews.h"
#include "performance/ClassicViews3.h"
#include "performance/RackModel3.h"
#include "strings/StringBoardView3.h"
#include "transcription/TranscriptionViews.h"
#include "window/AgentControl3.h"
#include "window/PatternDrafts3.h"
#include "window/WindowShell.h"
#include "workspace/WorkspaceViews.h"

Q_IMPORT_QML_PLUGIN(Quillmar_FramePlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_AudioKitPlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_CompanionPlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_CanvasPlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_DeskPlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_EditorsPlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_PanelsPlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_ScriptsPlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_RigsPlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_RecordingPlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_PhrasePlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_LearningPlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_PatternsPlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_ScenesPlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_StringsPlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_InstrumentsPlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_PerformancePlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_TranscriptionPlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_WindowPlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_IdeasPlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_IdeaDeskPlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_WorkspacePlugin)

namespace quillmar::app {

void installStudioParts() {
    quillmar::frame::setStudioFactory(quillmar::stage::makeStage);
    // Opening and the demo read stage songs, scores and ABC tunes, whose readers sit above the desk.
    quillmar::desk::DeskServices3::install(quillmar::scripts::opus::open, [] { return quillmar::scripts::opus::demo(); });
    quillmar::editors::registerEditorViews();
    quillmar::canvas::registerCanvasViews();
    quillmar::panels::registerPanelViews();
    quillmar::scripts::registerScriptViews();
    quillmar::rigs::registerRigViews();
    quillmar::recording::registerRecordingViews();
    quillmar::companion::registerCompanionViews();
    // A routing session under the quit guard keeps the application from losing takes or routed apps.
    quillmar::companion::installQuitGuard();
    quillmar::frame::setCompanion(quillmar::companion::AudioCompanion3::run);
    quillmar::phrase::registerPhraseViews();
    quillmar::learning::registerLearningViews();
    quillmar::patterns::registerPatternViews();
    quillmar::frame::setCommandLine(quillmar::automation::Commands::main);
    quillmar::strings::registerStringViews();
    quillmar::instrument::registerInstrumentViews();
    quillmar::performance::registerPerformanceViews();
    quillmar::performance::registerClassicViews();
    quillmar::scenes::registerSceneViews();
    quillmar::transcription::registerViews();
    quillmar::ideas::registerIdeaViews();
    quillmar::ideadesk::registerIdeaDeskViews();
    quillmar::audiokit::registerAudioKitViews();
    quillmar::workspace::registerWorkspaceViews();
    // The window shell sits above the frame; the frame's windows show the parts handed over here.
    // The studio window's pattern drafts come from the pattern library, which the window does not link.
    quillmar::window::setPatternDraftsFactory([] {
        auto store = std::make_shared<quillmar::patterns::StrudelDrafts3>(
            quillmar::patterns::StrudelDrafts3::defaultDirectory());
        const std::weak_ptr<quillmar::patterns::StrudelDrafts3> weak = store;
        return quillmar::window::PatternDrafts3{
            store,
            [weak](const quillmar::document::Opus& project, std::int64_t bar) {
                if (auto s = weak.lock()) s->load(project, bar);
            },
            [weak] {
                if (auto s = weak.lock()) s->flush();
            }};
    });
    // The project menu's agent switch drives the process's live-control server.
    quillmar::window::agentControl3() = {
        [](quillmar::stage::Studio& studio) { quillmar::automation::LiveControl::shared().start(studio, false); },
        [] { quillmar::automation::LiveControl::shared().stop(); }};
    quillmar::window::installWindowShell();
}

}  // namespace quillmar::app
