/*
 * Drives StudioView3 with request strings such as add:4, tool:loop and project:canon, and checks
 * the effect on the desk, its session and the view. Undoable edits are measured by how far steps()
 * grows. A replaced project arrives later, after the open one is saved, so the tests wait for it
 * with spin. The live-control functions and the drafts factory are shared beyond a single view, so
 * the tests that change them reset them before they end.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "core/Failure.h"
#include "core/Lang.h"
#include "stage/DemoSongs.h"
#include "stage/SongJson.h"
#include "support/EventLoop.h"
#include "patterns/StrudelDrafts3.h"
#include "frame/PreferenceHistory3.h"
#include "frame/StudioLanguage.h"
#include "window/AgentControl3.h"
#include "window/PatternDrafts3.h"
#include "window/ToolDirectoryModel3.h"
#include "window/WAVTailPicker3.h"
#include "window/StudioRegions3.h"
#include "window/ShellFixture.h"

using namespace quillmar;
using namespace quillmar::window;
using desk::Sheet3;

namespace {

struct EnglishScope {
    // Initialised before the constructor body runs, so it holds the language from before the
    // switch. The destructor puts it back even when an ASSERT leaves the test early.
    bool before = Lang::english();
    explicit EnglishScope(bool english) { Lang::setEnglish(english); }
    ~EnglishScope() { Lang::setEnglish(before); }
};

class Dispatcher : public window::testing::ShellTest {
protected:
    void SetUp() override {
        studio->setProducing(true);
        v = view();
    }
    std::unique_ptr<StudioView3> v;
};

}  // namespace

TEST_F(Dispatcher, AddShowsTheEditorOfTheNewTrackAndARefusedAddChangesNothing) {
    EnglishScope english(true);
    v->setFolded(true);
    // The number picks the instrument, and the desk goes to the tab of the same number: 4 here, 0
    // at the end.
    v->perform(QStringLiteral("add:4"));
    EXPECT_EQ(tracks(), 2);
    EXPECT_EQ(desk->tab(), 4);
    EXPECT_FALSE(v->folded());
    EXPECT_TRUE(v->editing());

    // Folding and editing are reset by hand, so that a refused add that still opened the editor
    // would show.
    v->setFolded(true);
    v->setEditing(false);
    v->perform(QStringLiteral("add:-1"));
    EXPECT_EQ(tracks(), 2);
    EXPECT_EQ(desk->tab(), 4);
    EXPECT_TRUE(v->folded());
    EXPECT_FALSE(v->editing());
    EXPECT_EQ(desk->hint(), "Unknown instrument");

    v->perform(QStringLiteral("add:0"));
    EXPECT_EQ(desk->tab(), 0);
}

TEST_F(Dispatcher, MovesAreOneStepEachAndRemoveAsksFirstOnlyWithTwoTracks) {
    v->perform(QStringLiteral("remove"));
    EXPECT_FALSE(v->pendingDelete());  // refused with one track

    v->perform(QStringLiteral("add:1"));
    ASSERT_EQ(tracks(), 2);
    desk->setFocus(desk->session().current().score.parts->at(1).id);
    ASSERT_EQ(desk->index(), 1);
    // Kept by id, since the track's index changes with each move.
    const Uuid second = desk->session().current().score.parts->at(1).id;
    const std::size_t before = steps();
    v->perform(QStringLiteral("up"));
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(desk->session().current().score.parts->at(0).id, second);

    desk->setFocus(second);
    v->perform(QStringLiteral("down"));
    // Counted from before the first move: one step for up and one for down.
    EXPECT_EQ(steps(), before + 2);
    EXPECT_EQ(desk->session().current().score.parts->at(1).id, second);

    // With two tracks this only asks; the track stays until confirmRemove.
    v->perform(QStringLiteral("remove"));
    EXPECT_TRUE(v->pendingDelete());
    // While the confirmation shows, the window takes no other request.
    v->perform(QStringLiteral("add:0"));
    EXPECT_EQ(tracks(), 2);
    v->confirmRemove();
    EXPECT_EQ(tracks(), 1);
    EXPECT_FALSE(v->pendingDelete());
}

TEST_F(Dispatcher, ChoosingFromTheDirectoryClosesItFirstUnlessTheToolIsRefused) {
    EnglishScope english(true);
    v->openDirectory();
    ASSERT_EQ(desk->sheet(), Sheet3::tools);
    EXPECT_EQ(v->routing().surface, tools::StudioRouting3::Surface::directory);

    // A refused tool leaves the directory open and gives the reason as a hint. An accepted one
    // replaces the directory with its own sheet, as the loop does next.
    v->chooseTool(QStringLiteral("tool:take"));  // no take recorded
    EXPECT_EQ(desk->sheet(), Sheet3::tools);
    EXPECT_EQ(desk->hint(), "Record a performance first");

    v->chooseTool(QStringLiteral("tool:loop"));
    EXPECT_EQ(desk->sheet(), Sheet3::loop);

    // A sheet other than the directory blocks everything, silently.
    desk->setHint("before");
    v->chooseTool(QStringLiteral("tool:notes"));
    v->perform(QStringLiteral("add:0"));
    // The hint set above is a marker: a refusal that gave a message would have overwritten it.
    EXPECT_EQ(desk->hint(), "before");
    EXPECT_EQ(tracks(), 1);
    EXPECT_FALSE(v->menuTarget());

    desk->setSheet(std::nullopt);
    v->openDirectory();
    // The second call closes the directory that the first one opened.
    v->openDirectory();
    EXPECT_EQ(desk->sheet(), std::nullopt);
    v->chooseTool(QStringLiteral("tool:mixer"));
    EXPECT_EQ(desk->tab(), 2);
}

TEST_F(Dispatcher, ToolsOpenWhereTheirDestinationSays) {
    v->perform(QStringLiteral("tool:importAudio"));
    EXPECT_EQ(desk->tab(), 4);
    EXPECT_EQ(desk->kind, "clip");
    EXPECT_TRUE(desk->importing());
    EXPECT_FALSE(v->navigationReady());
    // Without a path or an error text the import simply ends, and the next tool can be opened.
    v->importFinished(QString(), QString());
    EXPECT_FALSE(desk->importing());

    v->perform(QStringLiteral("tool:open"));
    EXPECT_EQ(desk->kind, "project");
    EXPECT_TRUE(v->importsProject());
    v->importFinished(QStringLiteral("/no/such/file.json"), QString());
    EXPECT_FALSE(desk->error().empty());
    // Read after the failed import, so this title serves to show that opening the strudel sheet
    // leaves the project alone.
    const std::string title = desk->session().current().score.title;
    v->dismissError();

    v->perform(QStringLiteral("tool:strudel"));
    EXPECT_EQ(desk->sheet(), Sheet3::strudel);
    EXPECT_TRUE(v->patternButton());
    EXPECT_EQ(desk->session().current().score.title, title);
}

TEST_F(Dispatcher, ProjectActionsReplaceTheProjectAndAMissingJadeFailsCleanly) {
    // The desk saves the open project first and replaces it when the vault has written it.
    auto settle = [&](const std::string& title) {
        // The result tells whether the title arrived in time. Reading it straight after perform
        // could still see the old project.
        return quillmar::testing::spin([&] { return desk->session().current().score.title == title; });
    };
    v->perform(QStringLiteral("project:canon"));
    EXPECT_TRUE(settle(document::Opus::from(stage::canon()).title));

    const document::Opus canon = desk->session().current().score;
    // No readable Jade is found with the fixture's own resources. The error is there without
    // waiting, and comparing ids shows that the project was not replaced, even by one of the same
    // title.
    v->perform(QStringLiteral("project:jade"));
    EXPECT_FALSE(desk->error().empty());
    EXPECT_EQ(desk->session().current().score.id, canon.id);
    v->dismissError();

    v->perform(QStringLiteral("project:blank"));
    EXPECT_TRUE(settle(document::Opus().title));
    EXPECT_NE(desk->session().current().score.id, canon.id);

    // The program's own Jade is readable and becomes the project.
    v->setResources(engine::Resources({std::filesystem::path(QUILLMAR_SOURCE) / "Resources"}));
    v->perform(QStringLiteral("project:jade"));
    EXPECT_TRUE(settle("玉阶听泉 · D 大调卡农"));
    EXPECT_EQ(desk->error(), "");

    // A corrupt Jade leaves the project as it is.
    const auto broken = vaultFolder.path() / "broken";
    std::filesystem::create_directories(broken);
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // the view reads it.
    std::ofstream(broken / "Jade.json") << "{ not json";
    v->setResources(engine::Resources({broken}));
    const Uuid jade = desk->session().current().score.id;
    v->perform(QStringLiteral("project:jade"));
    EXPECT_FALSE(desk->error().empty());
    EXPECT_EQ(desk->session().current().score.id, jade);
}

TEST_F(Dispatcher, SaveVersionWithoutAVaultDoesNothing) {
    auto exercise = desk::Desk3::exercise(document::Opus(), fakes.services());
    // A second view over the same studio, but on a desk without a vault. The ASSERT below pins
    // that premise, or the test would prove nothing.
    auto bare = std::make_unique<StudioView3>(studio.get(), exercise, windowDefaults);
    ASSERT_FALSE(exercise->vault());
    bare->perform(QStringLiteral("tool:save"));
    EXPECT_EQ(exercise->error(), "");
    EXPECT_FALSE(exercise->saving());
}

TEST_F(Dispatcher, RenameTakesTheTextAsTypedAndAnEmptyTextChangesNothing) {
    v->perform(QStringLiteral("project:rename"));
    // 1 means the project's name is being edited and 2 a track's, as the end of the test shows; 0
    // means that no rename is open.
    EXPECT_EQ(v->rename(), 1);
    EXPECT_FALSE(v->navigationReady());
    const std::size_t before = steps();
    v->setName(QString());
    v->commitRename();
    EXPECT_EQ(steps(), before);
    v->setName(QStringLiteral(" 夜曲 "));
    v->commitRename();
    EXPECT_EQ(desk->session().current().score.title, " 夜曲 ");
    EXPECT_EQ(steps(), before + 1);
    v->renameDismissed();
    EXPECT_EQ(v->rename(), 1);  // reset through a queued call, after the buttons read it
    quillmar::testing::spin([&] { return v->rename() == 0; });
    EXPECT_EQ(v->rename(), 0);

    v->perform(QStringLiteral("rename"));
    EXPECT_EQ(v->rename(), 2);
    EXPECT_EQ(v->name().toStdString(), desk->session().current().score.parts->at(0).name);
}

TEST_F(Dispatcher, RenameStartsOnTheNameAsShownAndKeepsTheStoredOneConfirmedUnchanged) {
    document::Opus project = desk->session().current().score;
    project.title = "烟雨渡 · 江月";
    desk->install(std::move(project));
    const bool english = frame::StudioLanguage::shared().english();
    frame::StudioLanguage::shared().setEnglish(true);
    v->perform(QStringLiteral("project:rename"));
    // The field holds the name as shown, not the stored one. Confirming it untouched must not
    // write it back, or opening and confirming the field in English would lose the Chinese title.
    EXPECT_EQ(v->name(), QStringLiteral("Jiangyue"));
    const std::size_t before = steps();
    v->commitRename();
    EXPECT_EQ(desk->session().current().score.title, "烟雨渡 · 江月");
    EXPECT_EQ(steps(), before);
    v->setName(QStringLiteral("Jiangyue at night"));
    v->commitRename();
    EXPECT_EQ(desk->session().current().score.title, "Jiangyue at night");
    EXPECT_EQ(steps(), before + 1);
    // In Chinese the field starts on the stored name itself.
    frame::StudioLanguage::shared().setEnglish(false);
    v->perform(QStringLiteral("project:rename"));
    EXPECT_EQ(v->name(), QStringLiteral("Jiangyue at night"));
    // Restored by hand, so an ASSERT must not be added above: it would return before this line and
    // leave the language changed.
    frame::StudioLanguage::shared().setEnglish(english);
}

TEST_F(Dispatcher, ExportResultsSetTheHintOrTheErrorAndResetTheOutput) {
    studio->setEnMode(true);
    desk->setOutput(desk::ExportFile3{Bytes(std::string("x")), desk::ExportFile3::Format::wav});
    desk->setSaving(true);
    // The first argument is the name of the written file, the second the error text. In both cases
    // the desk's output goes back to an empty ExportFile3.
    v->exportFinished(QStringLiteral("mix.wav"), QString());
    EXPECT_EQ(desk->hint(), "Exported mix.wav");
    EXPECT_EQ(desk->output(), desk::ExportFile3{});
    EXPECT_FALSE(desk->saving());

    // What the writer left out is said with the file written, in the language the export was made in.
    for (const bool english : {true, false}) {
        studio->setEnMode(english);
        desk->exportNotice = english ? "MusicXML left out 5 repeated strokes: part P1 (Drums), bar 1"
                                     : "MusicXML 省略了 5 个同音击键：声部 P1（Drums）第 1 小节";
        desk->setOutput(desk::ExportFile3{Bytes(std::string("x")), desk::ExportFile3::Format::musicxml});
        v->exportFinished(QStringLiteral("a.musicxml"), QString());
        EXPECT_EQ(desk->hint(), english ? "Exported a.musicxml. MusicXML left out 5 repeated strokes: part P1 (Drums), bar 1"
                                        : "已导出 a.musicxml。MusicXML 省略了 5 个同音击键：声部 P1（Drums）第 1 小节");
        // The notice belongs to one export. It is cleared once shown, so b.musicxml below gets the
        // plain sentence.
        EXPECT_EQ(desk->exportNotice, "");
        v->exportFinished(QStringLiteral("b.musicxml"), QString());
        EXPECT_EQ(desk->hint(), english ? "Exported b.musicxml" : "已导出 b.musicxml");
    }

    studio->setEnMode(false);
    desk->setOutput(desk::ExportFile3{Bytes(std::string("x")), desk::ExportFile3::Format::wav});
    v->exportFinished(QString(), QStringLiteral("磁盘已满"));
    EXPECT_EQ(desk->error(), "磁盘已满");
    EXPECT_EQ(desk->output(), desk::ExportFile3{});
}

TEST_F(Dispatcher, TheWindowFieldsReadTheirDefaultsAndFallBackOnTheWrongType) {
    // Three stored values that do not fit their field: text where a bool belongs gives the
    // default, a whole number is taken as a double, and an unknown skin falls back to candy. They
    // are set before the view that reads them is built.
    windowDefaults.set("studio.showTips", std::string("yes"));
    windowDefaults.set("studio.layout.desktop", std::int64_t{320});
    windowDefaults.set("quillmar.studio.skin", std::string("plaid"));
    auto w = view();
    EXPECT_TRUE(w->showTips());
    EXPECT_DOUBLE_EQ(w->desktopHeight(), 320);
    EXPECT_EQ(w->skin(), "candy");
    w->setZoom(3);
    w->setFolded(true);
    // The view w is still alive, so zoom and folding must have been stored when they were set, not
    // when a view closes.
    auto again = view();
    EXPECT_EQ(again->zoom(), 3);
    EXPECT_TRUE(again->folded());
}

TEST_F(Dispatcher, GoingToTheBackgroundStopsPlaybackAndGoingInactiveDoesNot) {
    desk->setPlaying(true);
    v->setPhase(StudioView3::inactive);
    EXPECT_TRUE(desk->playing());
    v->setPhase(StudioView3::background);
    EXPECT_FALSE(desk->playing());
}

TEST_F(Dispatcher, TheAgentSwitchTurnsLiveControlOnOnlyWhenItStarts) {
    AgentControl3& control = agentControl3();
    // control refers to functions shared outside this test, and the lambdas below capture local
    // variables by reference. The copy has to be put back before the test ends, or later calls
    // would reach variables that are gone.
    const AgentControl3 real = control;
    int starts = 0, stops = 0;
    bool refuse = true;
    control.start = [&](stage::Studio& s) {
        EXPECT_EQ(&s, studio.get());
        ++starts;
        if (refuse) throw Failure("套接字文件夹不是私有的");
    };
    control.stop = [&] { ++stops; };
    StudioRegions3 regions;
    regions.setViewObject(v.get());

    // start throws, so the switch stays off and the text of the Failure becomes the error line
    // unchanged.
    regions.toggleAgent();
    EXPECT_EQ(starts, 1);
    EXPECT_FALSE(studio->agentEnabled());
    EXPECT_EQ(desk->error(), "套接字文件夹不是私有的");

    desk->setError({});
    refuse = false;
    regions.toggleAgent();
    EXPECT_TRUE(studio->agentEnabled());
    EXPECT_EQ(desk->error(), "");
    EXPECT_EQ(stops, 0);

    regions.toggleAgent();
    EXPECT_FALSE(studio->agentEnabled());
    EXPECT_EQ(stops, 1);
    // The two starts are the refused one and the accepted one; switching off calls only stop.
    EXPECT_EQ(starts, 2);

    // A program without live control cannot turn it on, and says so.
    control = {};
    desk->setError({});
    regions.toggleAgent();
    EXPECT_FALSE(studio->agentEnabled());
    EXPECT_NE(desk->error(), "");
    control = real;
}

TEST_F(Dispatcher, ALearningPieceOpensOnlyFromTheLearningCardWhileProducing) {
    document::Opus piece = document::Opus::from(stage::canon());
    piece.title = "练习曲";
    // Another sheet, or none: nothing happens.
    v->openLearningPiece(piece);
    EXPECT_NE(desk->session().current().score.title, "练习曲");
    desk->setSheet(Sheet3::versions);
    v->openLearningPiece(piece);
    EXPECT_NE(desk->session().current().score.title, "练习曲");

    desk->setSheet(Sheet3::learn);
    // The right card is open this time, so producing mode being off is what stops the piece.
    studio->setProducing(false);
    v->openLearningPiece(piece);
    EXPECT_EQ(desk->sheet(), Sheet3::learn);
    EXPECT_NE(desk->session().current().score.title, "练习曲");

    studio->setProducing(true);
    // Closing the sheet and opening it again makes the card take the project's current revision.
    // The ASSERT below makes sure that it did before a piece is opened.
    desk->setSheet(std::nullopt);
    desk->setSheet(Sheet3::learn);  // the card takes the project's revision as it opens
    ASSERT_FALSE(v->learningBase().isEmpty());
    v->openLearningPiece(piece);
    // The card closes at once, while the project changes only later.
    EXPECT_FALSE(desk->sheet().has_value());
    // The desk saves the open project first and then opens the piece.
    EXPECT_TRUE(quillmar::testing::spin([&] { return desk->session().current().score.title == "练习曲"; }));
    EXPECT_EQ(desk->error(), "");
    EXPECT_EQ(desk->error(), "");

    // A piece that is no project document gives the error line and keeps the project.
    desk->setSheet(Sheet3::learn);
    v->openLearningPiece(QStringLiteral("{not json"));
    EXPECT_NE(desk->error(), "");
    EXPECT_EQ(desk->session().current().score.title, "练习曲");
}

TEST_F(Dispatcher, TheLearningPathStartsFromTheDevicesUniqueId) {
    desk->setDeviceValue(QStringLiteral("alsa_output.usb-Focusrite.analog-stereo"));
    desk->setTab(4);
    const QVariantMap start = v->learningStart();
    EXPECT_EQ(start["device"].toString(), "alsa_output.usb-Focusrite.analog-stereo");
    EXPECT_EQ(start["relatedTab"].toInt(), 4);
    EXPECT_EQ(start["relatedInstrument"].toInt(),
              static_cast<int>(desk->session().current().score.parts->front().instrument));
    EXPECT_FALSE(start["firstDuet"].toBool());
}

// The related lesson's instrument is that of the track the desk's readers mean: the focused one, or the
// first when the focus names none.
TEST_F(Dispatcher, TheLearningPathsInstrumentIsTheFocusedTracksElseTheFirsts) {
    document::Opus project = desk->session().current().score;
    auto& parts = project.parts.edit();
    // Cuts the project to one track, so that the guitar is the first and the piano added below the
    // second.
    parts.resize(1);
    parts[0].instrument = 1;
    document::Part3 piano = parts[0];
    // The piano starts as a copy of the first track and needs an id of its own, because the focus
    // names a track by id and could not tell the two apart.
    piano.id = Uuid::make();
    piano.instrument = 0;
    piano.name = "Piano";
    parts.push_back(piano);
    desk->install(project);
    ASSERT_EQ(desk->error(), "");
    desk->setTab(5);
    // This id names no track, so the instrument has to come from the first one, which is 1.
    desk->setFocus(Uuid());
    QVariantMap start = v->learningStart();
    // A guitar first: on tab 5 the centre relates the pedals lesson.
    EXPECT_EQ(start["relatedTab"].toInt(), 5);
    EXPECT_EQ(start["relatedInstrument"].toInt(), 1);
    // An explicit focus behaves as before.
    desk->setFocus(piano.id);
    start = v->learningStart();
    EXPECT_EQ(start["relatedInstrument"].toInt(), 0);
}

TEST_F(Dispatcher, ThePatternWorkspaceOpensTheWindowsDraftsAndLeavingWritesThem) {
    // The program's entry installs the store; without one the window has none.
    EXPECT_FALSE(v->patterns());
    // The factory gives the store together with two functions: one loads the drafts for a project
    // and a bar, the other writes them. Both hold a plain pointer, which is valid only as long as
    // something keeps the shared store alive.
    setPatternDraftsFactory([] {
        auto store = std::make_shared<patterns::StrudelDrafts3>(patterns::StrudelDrafts3::defaultDirectory());
        return PatternDrafts3{store, [s = store.get()](const document::Opus& p, std::int64_t bar) { s->load(p, bar); },
                              [s = store.get()] { s->flush(); }};
    });
    // The view from SetUp was built before the factory was installed and has no store, so a new
    // one is needed. The factory is cleared right after, since this view already has its store and
    // later views should get none.
    v = view();
    setPatternDraftsFactory({});
    auto* store = qobject_cast<patterns::StrudelDrafts3*>(v->patterns());
    ASSERT_TRUE(store);
    desk->seek(8);  // the third bar of the blank project
    v->perform(QStringLiteral("tool:strudel"));
    ASSERT_EQ(desk->sheet(), Sheet3::strudel);
    patterns::StrudelDrafts3& drafts = *store;
    EXPECT_GE(drafts.items().size(), 1u);
    EXPECT_EQ(drafts.bar(), desk->bar());
    drafts.setText("s(\"bd sd\")");
    EXPECT_TRUE(drafts.dirty());

    v->leavePatterns();
    EXPECT_FALSE(desk->sheet().has_value());
    EXPECT_FALSE(drafts.dirty());
    // Reads the draft back from the store, to show that the text itself was kept and not only the
    // dirty flag cleared.
    const auto body = drafts.body(drafts.items()[*drafts.current()]);
    ASSERT_TRUE(body);
    EXPECT_EQ(*body, "s(\"bd sd\")");

    // Closed any other way, the drafts are written as well.
    v->perform(QStringLiteral("tool:strudel"));
    ASSERT_EQ(desk->sheet(), Sheet3::strudel);
    drafts.setText("note(\"c e g\")");
    // This goes round leavePatterns, so the writing has to follow from the sheet closing itself.
    desk->setSheet(std::nullopt);
    EXPECT_FALSE(drafts.dirty());
}

TEST_F(Dispatcher, TheWavTailIsAnUndoableStepOnlyWithAHistory) {
    WAVTailPicker3 picker;
    picker.setDeskObject(desk.get());
    // Without a history the desk takes the choice, and nothing can be undone.
    picker.choose(3);
    EXPECT_EQ(desk->wavTail(), 3);

    frame::PreferenceHistory3 history;
    picker.setPreferences(&history);
    picker.choose(5);
    EXPECT_EQ(desk->wavTail(), 5);
    EXPECT_TRUE(history.canUndo());
    picker.choose(5);  // the same value records nothing
    EXPECT_EQ(history.commands().ledger.past.size(), 1u);
    history.step(false);
    EXPECT_EQ(desk->wavTail(), 3);
    history.step(true);
    EXPECT_EQ(desk->wavTail(), 5);

    // Outside the choices, or past 15 minutes: nothing changes.
    for (int seconds : {-1, 13, 99}) picker.choose(seconds);
    EXPECT_EQ(desk->wavTail(), 5);
    EXPECT_EQ(history.commands().ledger.past.size(), 1u);

    // A project of 14:50 offers 1 … 10 s; 11 and 12 are disabled and cannot be chosen.
    document::Opus project = desk->session().current().score;
    auto& bars = project.bars.edit();
    document::Bar3 bar;
    bar.bpm = bar.endBPM = 60;  // 4 s a bar
    bars.assign(223, bar);
    // The total of 890 s leaves exactly 10 s below the limit of 15 minutes, which is 900 s.
    bars.back().n = 2;  // 222 × 4 s + 2 s
    desk->install(project);
    ASSERT_EQ(desk->error(), "");
    ASSERT_NEAR(desk->session().current().score.duration(), 890, 1e-6);
    const bool english = frame::StudioLanguage::shared().english();
    frame::StudioLanguage::shared().setEnglish(false);
    // Taken while the language is Chinese. The list is a copy, so the titles checked further down
    // stay Chinese after the switch to English.
    const QVariantList choices = picker.choices();
    EXPECT_EQ(picker.label(), "WAV 尾音");
    frame::StudioLanguage::shared().setEnglish(true);
    EXPECT_EQ(picker.choices()[12].toMap()["title"].toString(), "12 s");
    // Restored before the ASSERT below, which could otherwise leave the test with the language
    // changed.
    frame::StudioLanguage::shared().setEnglish(english);
    // Off and 1 to 12 s make 13 entries, so an entry's index is its number of seconds.
    ASSERT_EQ(choices.size(), 13);
    EXPECT_EQ(choices[0].toMap()["title"].toString(), "关闭");
    EXPECT_EQ(choices[10].toMap()["title"].toString(), "10 秒");
    EXPECT_TRUE(choices[10].toMap()["enabled"].toBool());
    EXPECT_FALSE(choices[11].toMap()["enabled"].toBool());
    // 890 + 11 = 901 s is past 900, so the earlier 5 stays; 890 + 10 = 900 s just meets the limit
    // and is taken.
    picker.choose(11);
    EXPECT_EQ(desk->wavTail(), 5);
    picker.choose(10);
    EXPECT_EQ(desk->wavTail(), 10);
    // The export list's choice goes through the same rule.
    ToolDirectoryModel3 lists;
    lists.setDeskObject(desk.get());
    // The result is true even though the value is refused: 12 would give 902 s, so the tail stays
    // at 10. A caller cannot read from it whether the tail changed.
    EXPECT_TRUE(lists.choose(QStringLiteral("wavTail:12")));
    EXPECT_EQ(desk->wavTail(), 10);
}
