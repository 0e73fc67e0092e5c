/*
 * Tests the classic desk's panel, roll and timeline in two ways: directly, as objects given the
 * fixture's studio, and inside Classic.qml where drawing, positions or bindings matter. A typical
 * case loads a song with put, names a sheet or selects a cell, runs one action and then compares
 * the song, the number of undo steps and the label of the last step. Sheet, selection, language
 * and history live in the studio and carry over within a test, so step counts are taken shortly
 * before the action they measure.
 */
#include <gtest/gtest.h>

#include <QPainter>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest/QTest>

#include <filesystem>
#include <fstream>

#include "core/Catalogue.h"
#include "core/Files3.h"
#include "frame/StudioLanguage.h"
#include "frame/ViewRegistry3.h"
#include "frame_gui/Scene.h"
#include "performance/ClassicSong.h"
#include "performance/ClassicViews3.h"
#include "stage/DemoSongs.h"
#include "stage/SongEdits.h"
#include "stage/SongJson.h"
#include "support/Screens.h"
#include "support/StageDeskTest.h"

namespace quillmar::performance {
namespace {

using document::StudioAction3;
using quillmar::testing::Scene;

// Each call makes a fresh id, so two notes with equal values are still different notes to edits
// and deletes that go by id.
Note note(std::int64_t t, std::int64_t n, std::int64_t s, std::int64_t d) {
    return Note{.id = Uuid::make(), .t = t, .n = n, .s = s, .d = d, .v = 96, .lag = 0};
}

class Classic : public quillmar::testing::StageDeskTest {
public:
    // Starts each test in Chinese because exact texts are compared. A test that needs English
    // switches with language(true) and switches back itself.
    void SetUp() override {
        StageDeskTest::SetUp();
        language(false);
    }

    // Selects bar 0 again after the song is replaced, so a bar chosen in an earlier, longer song
    // can't remain selected. The track is kept, and a test that depends on a particular one must
    // select it.
    void put(Song song) {
        studio->setSong(std::move(song));
        studio->select(studio->track(), 0);
    }
    // Counts the steps that can be undone. Tests compare it before and after an action, since its
    // absolute value depends on what ran earlier.
    std::size_t steps() const { return studio->history().ledger.past.size(); }
    std::optional<StudioAction3> lastStep() const { return studio->stageUndoAction(); }

    // Builds one name per marker so that both lists have the same length. With markers 0, 4 and 8
    // and the default 12 bars, the sections are bars 0–3, 4–7 and 8–11. The markers must be below
    // the bar count.
    static Song sectioned(std::vector<std::int64_t> markers, std::int64_t bars = 12) {
        Song s = song();
        s.chords = std::vector<std::string>(std::size_t(bars), "C");
        s.markers = markers;
        s.sections.clear();
        for (std::size_t i = 0; i < markers.size(); ++i) s.sections.push_back("S" + std::to_string(i));
        s.lo = 0;
        s.hi = 3;
        return s;
    }

    // One of the classic desk's views, in place of the performance desk.
    std::unique_ptr<Scene> show(const QString& view, const QString& skin = QStringLiteral("candy"),
                                QVariantMap extra = {}, QSize size = {1000, 640}) {
        // In this fixture this function hides the base class's show(), so a call here opens the
        // classic desk's view and not the performance desk.
        return showSheet(QStringLiteral("Classic.qml"),
                         {{"skinName", skin},
                          {"view", view},
                          {"extra", extra},
                          {"width", size.width()},
                          {"height", size.height()}},
                         150);
    }
};

TEST_F(Classic, ViewsAreRegisteredByTheDesksNames) {
    auto& registry = frame::ViewRegistry3::shared();
    for (const char* name : {"Panel", "Roll", "Timeline"}) EXPECT_TRUE(registry.has(QString::fromLatin1(name))) << name;
    studio->setSheet("reverb");
    auto scene = show(QStringLiteral("Panel"));
    EXPECT_NE(scene->find<QQuickItem>("ReverbPanel"), nullptr);
    // The full panel exists only while the sheet names it.
    studio->setSheet("loop");
    scene->settle();
    EXPECT_EQ(Scene::search(scene->root(), QStringLiteral("ReverbPanel")), nullptr);
    studio->setSheet("library");
    scene->settle();
    EXPECT_NE(Scene::search(scene->root(), QStringLiteral("InstrumentLibrary")), nullptr);
    studio->setSheet("");
    scene->settle();
    EXPECT_EQ(Scene::search(scene->root(), QStringLiteral("ClassicPanel")), nullptr);
}

// Every full panel is handed the stage model under the one name, so the script panel reads the stage's
// language and closes the stage's sheet.
TEST_F(Classic, FullPanelsAreHandedTheStageModel) {
    for (const char* sheet : {"script", "library", "reverb", "scenes"}) {
        SCOPED_TRACE(sheet);
        studio->setSheet(sheet);
        auto scene = show(QStringLiteral("Panel"));
        auto* full = scene->find<QQuickItem>("fullPanel");
        ASSERT_TRUE(full);
        // The panel sits two levels down: the item of fullPanel is a host, and the host's own item
        // is the panel shown. Both are asserted before use because either may be empty.
        auto* host = full->property("item").value<QQuickItem*>();
        ASSERT_TRUE(host);
        auto* shown = host->property("item").value<QQuickItem*>();
        ASSERT_TRUE(shown);
        // A placeholder takes no properties; a view that reads the stage has it.
        if (Scene::search(shown, QStringLiteral("placeholder.title"))) continue;
        EXPECT_EQ(shown->property("studio").value<QObject*>(), studio.get());
    }
    studio->setEnMode(true);
    studio->setSheet("script");
    auto scene = show(QStringLiteral("Panel"));
    auto* panel = scene->find<QQuickItem>("ScriptPanel");
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->property("en").toBool());
    // The panel stays open while the language changes, so this passes only if en follows the
    // studio and is not read once at creation.
    studio->setEnMode(false);
    scene->settle();
    EXPECT_FALSE(panel->property("en").toBool());
    studio->setEnMode(false);
}

TEST_F(Classic, TheEditorReloadsItsNumbersEachTimeItShows) {
    Song eight = song();
    eight.chords = std::vector<std::string>(8, "C");
    // The song counts bars from 0 and the panel from 1, so 1 and 2 must appear as 2 and 3.
    eight.lo = 1;
    eight.hi = 2;
    put(eight);
    studio->setSheet("bars");
    auto scene = show(QStringLiteral("Panel"));
    auto* panel = scene->find<QQuickItem>("ClassicPanel");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->property("amount").toInt(), 8);
    EXPECT_EQ(panel->property("from").toInt(), 2);
    EXPECT_EQ(panel->property("to").toInt(), 3);
    // Leaves an unconfirmed number behind. If the panel kept its draft, it would show 3 after the
    // detour and not the new song's 6.
    panel->setProperty("amount", 3);

    // Through a full panel and back: the numbers come from the song again.
    studio->setSheet("library");
    scene->settle();
    Song six = eight;
    six.chords.resize(6);
    studio->setSong(six);
    studio->setSheet("bars");
    scene->settle();
    EXPECT_EQ(panel->property("amount").toInt(), 6);

    // Insert and delete are disabled at the song's limits.
    struct Case {
        // 128 bars is the most a song may have and one the least: at 128 only insert is off, at 1
        // only delete, and at 127 both are on.
        std::size_t bars;
        bool insert, remove;
    } cases[] = {{128, false, true}, {127, true, true}, {1, true, false}};
    for (const auto& c : cases) {
        Song s = eight;
        s.chords.resize(c.bars);
        // The loop is moved to the first bar so that it still lies within the song when only one
        // bar is left.
        s.lo = 0;
        s.hi = 0;
        studio->setSong(s);
        scene->settle();
        EXPECT_EQ(scene->find<QQuickItem>("bars.insert")->isEnabled(), c.insert) << c.bars;
        EXPECT_EQ(scene->find<QQuickItem>("bars.delete")->isEnabled(), c.remove) << c.bars;
    }
}

TEST_F(Classic, LoopConfirmWritesTheRangeAndSelectsItsFirstBar) {
    put(song());
    ClassicPanel3 panel;
    panel.setStudioObject(studio.get());
    studio->setSheet("loop");
    const auto before = steps();
    QSignalSpy writes(studio.get(), &stage::Studio::songChanged);
    // The arguments are the one-based numbers on the panel, so bars 2 to 3 are stored as 1 and 2.
    panel.confirmLoop(2, 3);
    EXPECT_EQ(studio->song().lo, 1);
    EXPECT_EQ(studio->song().hi, 2);
    EXPECT_TRUE(studio->song().loop);
    EXPECT_EQ(studio->bar(), 1);
    // One confirm sends three change signals but adds a single undo step, so a listener can't take
    // each signal as a finished edit.
    EXPECT_EQ(writes.count(), 3);
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(lastStep(), StudioAction3::timeline);
    EXPECT_EQ(studio->sheet(), "");
}

TEST_F(Classic, BarEditsResizeAndClampTheSelection) {
    Song eight = song();
    eight.chords = std::vector<std::string>(8, "C");
    struct Case {
        int amount, bar;
        std::size_t bars;
        int selected;
    } cases[] = {{5, 2, 5, 2}, {10, 2, 10, 2}, {5, 7, 5, 4}, {8, 7, 8, 7}};
    ClassicPanel3 panel;
    panel.setStudioObject(studio.get());
    for (const auto& c : cases) {
        put(eight);
        studio->select(0, c.bar);
        studio->setSheet("bars");
        const auto before = steps();
        panel.confirmBars(c.amount);
        EXPECT_EQ(studio->song().chords.size(), c.bars) << c.amount;
        EXPECT_EQ(studio->bar(), c.selected) << c.amount;
        EXPECT_EQ(steps(), before + 1);
        EXPECT_EQ(lastStep(), StudioAction3::timeline);
    }

    put(eight);
    studio->select(0, 7);
    studio->setSheet("bars");
    // Bar 7 is the last of eight, so after the delete the selection has to fall back to bar 6.
    panel.deleteBar();
    EXPECT_EQ(studio->song().chords.size(), 7u);
    EXPECT_EQ(studio->bar(), 6);
    EXPECT_EQ(studio->sheet(), "");
    // Deleting closed the sheet, so it is named again before the next action, as a user would
    // reopen it.
    studio->setSheet("bars");
    panel.insertBar();
    EXPECT_EQ(studio->song().chords.size(), 8u);

    // A refused splice keeps the song; the step was already taken.
    Song full = song();
    full.chords = std::vector<std::string>(128, "");
    put(full);
    studio->setSheet("bars");
    const auto before = steps();
    panel.insertBar();
    EXPECT_EQ(studio->song().chords.size(), 128u);
    EXPECT_EQ(steps(), before + 1);
}

TEST_F(Classic, TextConfirmsEditOneFieldEach) {
    ClassicPanel3 panel;
    panel.setStudioObject(studio.get());
    struct Case {
        const char* sheet;
        const char* draft;
        int bar;
        StudioAction3 label;
    } cases[] = {{"title", "", 0, StudioAction3::title},
                 {"section", "Bridge", 6, StudioAction3::timeline},
                 {"section", "Coda", 8, StudioAction3::timeline},
                 {"chord", "Am", 2, StudioAction3::timeline},
                 {"bpm", "+130", 0, StudioAction3::timeline},
                 {"bpm", " 120", 0, StudioAction3::timeline}};
    for (const auto& c : cases) {
        // Reloads the song for each case, so a renamed section or a new tempo from one case
        // doesn't reach the next.
        put(sectioned({0, 4, 8}));
        studio->select(0, c.bar);
        studio->setSheet(c.sheet);
        studio->setDraft(c.draft);
        panel.confirmText();
        EXPECT_EQ(lastStep(), c.label) << c.sheet;
        EXPECT_EQ(studio->sheet(), "");
    }
    // The last one kept the tempo: a space is not a number.
    EXPECT_EQ(studio->song().bpm, 120);
    put(sectioned({0, 4, 8}));
    studio->setSheet("title");
    studio->setDraft("");
    panel.confirmText();
    EXPECT_EQ(studio->song().title, "");
    put(sectioned({0, 4, 8}));
    studio->select(0, 6);
    studio->setSheet("section");
    studio->setDraft("Bridge");
    panel.confirmText();
    // Bar 6 is no marker itself but lies in the section from 4 to 7, so the second name changes
    // and its neighbours stay.
    EXPECT_EQ(studio->song().sections, (std::vector<std::string>{"S0", "Bridge", "S2"}));
}

TEST_F(Classic, CloseChangesNeitherSongNorHistory) {
    put(sectioned({0, 4}));
    ClassicPanel3 panel;
    panel.setStudioObject(studio.get());
    for (const char* word : {"loop", "bars", "bpm", "note", "demo", "jade", "open"}) {
        studio->setSheet(word);
        // This has to be a copy. A reference would follow the studio's song, and the comparison
        // after close could not fail.
        const Song before = studio->song();
        const auto count = steps();
        panel.close();
        EXPECT_EQ(studio->song(), before) << word;
        EXPECT_EQ(steps(), count) << word;
        EXPECT_EQ(studio->sheet(), "");
    }
}

TEST_F(Classic, LoadsReplaceThePerformance) {
    ClassicPanel3 panel;
    panel.setStudioObject(studio.get());
    studio->setSheet("banana");
    EXPECT_EQ(panel.question(), QStringLiteral("载入《破晓公路》？"));
    panel.confirmLoad();
    EXPECT_EQ(studio->song().title, "破晓公路");
    EXPECT_EQ(lastStep(), StudioAction3::project);
    EXPECT_EQ(studio->sheet(), "");

    // The real resource file, read whole and decoded.
    panel.setResources(engine::Resources({std::filesystem::path(QUILLMAR_SOURCE) / "Resources"}));
    studio->setSheet("jade");
    panel.confirmLoad();
    EXPECT_EQ(studio->alert(), "");
    const auto data = Files3::read(std::filesystem::path(QUILLMAR_SOURCE) / "Resources/Jade.json");
    // The expected title is decoded from the same file and not written out here, so changing the
    // song's title in the resource doesn't break the test.
    EXPECT_EQ(studio->song().title,
              stage::read(std::string_view(reinterpret_cast<const char*>(data.data()), data.size())).title);
}

TEST_F(Classic, AMissingOrBrokenJadeAlertsAndChangesNothing) {
    platform::TemporaryFolder empty{"classic-jade"};
    ClassicPanel3 panel;
    panel.setStudioObject(studio.get());
    // The only search folder is empty, so the load fails at finding the file and the decoder is
    // never reached.
    panel.setResources(engine::Resources({empty.path()}));
    put(song());
    const Song before = studio->song();
    const auto count = steps();
    language(true);
    studio->setSheet("jade");
    panel.confirmLoad();
    EXPECT_EQ(studio->alert(), "The operation couldn't be completed.");
    EXPECT_EQ(studio->song(), before);
    EXPECT_EQ(steps(), count);

    // Clears the first alert, so the check below can pass only if the broken file raises one of
    // its own.
    studio->setAlert("");
    // The stream is a temporary that is destroyed at the end of this statement, so the file is
    // flushed and closed before confirmLoad reads it. The text lacks its closing brace and can't
    // be decoded.
    std::ofstream(empty.path() / "Jade.json") << "{\"title\": 3";
    studio->setSheet("jade");
    panel.confirmLoad();
    EXPECT_NE(studio->alert(), "");
    EXPECT_EQ(studio->song(), before);
    EXPECT_EQ(steps(), count);
    language(false);
}

TEST_F(Classic, OpenAsksTheDeskForItsDialogLater) {
    ClassicPanel3 panel;
    panel.setStudioObject(studio.get());
    // Input mode is turned on first so that the test can see confirmLoad turn it off.
    studio->setInputMode(true);
    studio->setSheet("open");
    panel.confirmLoad();
    EXPECT_FALSE(studio->inputMode());
    // The request is still pending when confirmLoad returns and is raised only once events are
    // processed, which the wait below does. Raising it at once would fail here.
    EXPECT_FALSE(studio->opening());
    EXPECT_TRUE(QTest::qWaitFor([&] { return studio->opening(); }, quillmar::testing::patience));
}

TEST_F(Classic, CurrentProjectLineFollowsTheLabelTable) {
    Song s = song();
    s.title = "钢琴";
    put(s);
    ClassicPanel3 panel;
    panel.setStudioObject(studio.get());
    studio->setSheet("demo");
    language(true);
    // A title found in the label table is shown translated, so 钢琴 becomes Piano in English. The
    // stored title is unchanged, and the Chinese line shows it as it is.
    EXPECT_EQ(panel.current(), QStringLiteral("Current project · Piano"));
    language(false);
    EXPECT_EQ(panel.current(), QStringLiteral("当前作品《钢琴》"));
}

TEST_F(Classic, NoteDetailsApplyDeleteAndListen) {
    // The two notes touch at step 4 but don't overlap, so the song is valid as it starts.
    const Note a = note(0, 60, 0, 4), b = note(0, 62, 4, 4);
    put(song({a, b}));
    ClassicPanel3 panel;
    panel.setStudioObject(studio.get());

    // Unchanged values move the note to the end, as one step.
    studio->setEdit(a);
    studio->setSheet("note");
    EXPECT_TRUE(panel.noteInSong());
    auto count = steps();
    panel.apply();
    ASSERT_EQ(studio->song().events.size(), 2u);
    EXPECT_EQ(studio->song().events.back(), a);
    EXPECT_EQ(steps(), count + 1);
    EXPECT_EQ(lastStep(), StudioAction3::notes);

    // An overlap is refused with the warning and nothing else.
    language(true);
    // It lasts from step 6 up to 8 and collides with b, which lasts from 4 up to 8. Its fresh id
    // matters: with b's id it would be an edit of b and not a second note.
    Note clash = note(0, 62, 6, 2);
    studio->setEdit(clash);
    studio->setSheet("note");
    count = steps();
    panel.apply();
    EXPECT_EQ(panel.warning(), QStringLiteral("Overlap or limit exceeded"));
    EXPECT_EQ(steps(), count);
    EXPECT_EQ(studio->sheet(), "note");
    language(false);

    // Listen plays the edit as it stands, half a second at 120 BPM, and changes nothing.
    studio->setEdit(note(0, 67, 0, 4));
    const Song before = studio->song();
    count = steps();
    // The position is read before listening, so the new sound can be recognised by its exact
    // start.
    const auto at = counter(*studio);
    panel.listen();
    bool heard = false;
    // Four steps at 120 BPM are one beat, or 0.5 s, which at 44,100 samples a second is 22,050.
    for (const auto& s : sounds(*studio))
        if (s.n == 67 && s.start == at && s.stop - s.start == 22'050) heard = true;
    EXPECT_TRUE(heard);
    EXPECT_EQ(studio->song(), before);
    EXPECT_EQ(steps(), count);

    // Delete takes every copy of the id, keeps playback running and closes.
    studio->setEdit(b);
    studio->setSheet("note");
    panel.deleteNote();
    ASSERT_EQ(studio->song().events.size(), 1u);
    // The remaining note is checked by id, since a count of one would also pass if the wrong note
    // had been deleted.
    EXPECT_EQ(studio->song().events[0].id, a.id);
    EXPECT_EQ(studio->sheet(), "");
}

TEST_F(Classic, RollTapsOpenTheNoteDetails) {
    // Starts two steps into bar 1, as that bar covers steps 16 to 31, and ends before step 22.
    const Note held = note(0, 60, 18, 4);
    put(song({held}));
    ClassicRoll3 roll;
    roll.setStudioObject(studio.get());
    roll.setAreaWidth(400);
    const double u = roll.step();
    ASSERT_DOUBLE_EQ(u, 30);

    // A tap this close to the top, above the 32 points where the rows begin, selects the bar and
    // opens nothing.
    roll.tap(2, 10, 5);
    EXPECT_EQ(studio->bar(), 2);
    EXPECT_EQ(studio->sheet(), "");

    studio->start(false, false, false);
    ASSERT_TRUE(studio->running());
    // The tap lands at step 16 + 3.5 = 19.5, inside the note. Rows are 40 high and run down from
    // 108, so 60 is row 48 and its top is at 32 + 48 × 40 = 1952; the extra 5 puts the tap inside
    // the row. Playback was started first to show that opening the details stops it.
    roll.tap(1, u * 3.5, 32 + (108 - 60) * 40 + 5);
    EXPECT_FALSE(studio->running());
    EXPECT_EQ(studio->edit(), held);
    EXPECT_EQ(studio->sheet(), "note");

    // The previous and next buttons hold to the song.
    studio->select(0, 0);
    roll.previous();
    EXPECT_EQ(studio->bar(), 0);
    studio->select(0, 3);
    // Bar 3 is the last one of the fixture's song, so next has nowhere to go.
    roll.next();
    EXPECT_EQ(studio->bar(), 3);
    // Six presses go past the upper limit, and the zoom must stay at 2.
    for (int i = 0; i < 6; ++i) roll.zoomIn();
    EXPECT_DOUBLE_EQ(roll.zoom(), 2.0);
}

TEST_F(Classic, RollDrawsANoteWhereATapFindsIt) {
    const Note held = note(0, 60, 2, 4);
    put(song({held}));
    studio->select(0, 0);
    auto scene = show(QStringLiteral("Roll"), QStringLiteral("classic"), {}, {800, 600});
    auto* bar = scene->find<QQuickItem>("roll.bar.0");
    ASSERT_NE(bar, nullptr);
    auto* host = scene->find<QQuickItem>("ClassicRoll");
    auto* roll = qobject_cast<ClassicRoll3*>(host->property("roll").value<QObject*>());
    ASSERT_NE(roll, nullptr);
    // The expected box uses the step of the roll on screen, so the test still aims correctly when
    // the layout gives the bar another width.
    const auto box = classic::noteBox(held, 0, roll->step(), 108);
    const QPointF centre(box.centreX(), box.centreY());
    // Pixels well inside the note but off its label.
    const QPointF probe(box.x + 3, box.y + 4);
    const QColor seen = scene->pixel(bar, probe);
    // The colour parts are fractions from 0 to 1, while QColor takes whole numbers up to 255. The
    // products are cut to integers, which the tolerance of 6 below allows for.
    const QColor accent(frame::rgb(frame::style(frame::StudioSkin::classic).accent).red * 255,
                        frame::rgb(frame::style(frame::StudioSkin::classic).accent).green * 255,
                        frame::rgb(frame::style(frame::StudioSkin::classic).accent).blue * 255);
    EXPECT_LE(quillmar::testing::distance(seen, accent), 6) << seen.name().toStdString();
    // The box is relative to the bar, while the mouse event needs a position in the window.
    const QPointF at = bar->mapToScene(centre);
    QTest::mouseClick(&scene->view(), Qt::LeftButton, Qt::NoModifier, at.toPoint());
    scene->settle();
    EXPECT_EQ(studio->sheet(), "note");
    EXPECT_EQ(studio->edit(), held);
}

TEST_F(Classic, TimelineSectionsFadersAndHeads) {
    put(sectioned({0, 4, 8}));
    ClassicTimeline3 line;
    line.setStudioObject(studio.get());
    line.setWidth(1000);

    auto count = steps();
    studio->start(false, false, false);
    // Section 1 runs from its marker at 4 to the bar before the next marker at 8, so the loop
    // becomes 4 to 7. One tap stops playback, turns the loop on, selects the first bar and adds
    // one step for all of it.
    line.tapSection(1);
    EXPECT_FALSE(studio->running());
    EXPECT_TRUE(studio->song().loop);
    EXPECT_EQ(studio->song().lo, 4);
    EXPECT_EQ(studio->song().hi, 7);
    EXPECT_EQ(studio->bar(), 4);
    EXPECT_EQ(steps(), count + 1);

    // One mix step per drag, however many writes.
    count = steps();
    // The step is taken here and not in setVolume, which only writes. The drag must therefore
    // begin with this call, or its changes could not be undone on their own.
    line.beginVolume();
    for (double v : {0.2, 0.3, 0.4}) line.setVolume(2, v);
    EXPECT_DOUBLE_EQ(studio->song().volume[2], 0.4);
    EXPECT_EQ(steps(), count + 1);
    EXPECT_EQ(lastStep(), StudioAction3::mix);
    const Song before = studio->song();
    // There is no mixer entry 40, so the write is ignored.
    line.setVolume(40, 0.5);
    EXPECT_EQ(studio->song(), before);

    const bool was = studio->song().mute[1];
    line.toggleMute(1);
    line.toggleMute(1);
    EXPECT_EQ(studio->song().mute[1], was);
    EXPECT_EQ(lastStep(), StudioAction3::mix);

    line.tapLane(3, 1, 70);
    EXPECT_EQ(studio->track(), 3);
    EXPECT_EQ(studio->bar(), 7);
    // A lane tap selects both track and bar, while a ruler tap moves the bar and leaves the track
    // alone.
    line.tapRuler(2);
    EXPECT_EQ(studio->track(), 3);
    EXPECT_EQ(studio->bar(), 2);
}

TEST_F(Classic, TimelinePaging) {
    Song s = song();
    // The two added tracks make seven in all, two more than the five rows set below.
    stage::toggle(s, 9);
    stage::toggle(s, 13);
    put(s);
    ClassicTimeline3 line;
    line.setStudioObject(studio.get());
    line.setRows(5);
    ASSERT_TRUE(line.paging());
    EXPECT_EQ(line.pageText(), QStringLiteral("1 / 7"));
    line.pageDown();
    line.pageDown();
    EXPECT_EQ(line.pageText(), QStringLiteral("3 / 7"));
    // With seven tracks and five rows the last useful page start is 2, so a third press changes
    // nothing and the text stays at "3 / 7".
    line.pageDown();
    EXPECT_EQ(studio->page(), 2);
    // Seven rows hold every track, so there is nothing to page and the text turns into a plain
    // heading.
    line.setRows(7);
    language(true);
    EXPECT_EQ(line.pageText(), QStringLiteral("Section · Loop"));
    language(false);
}

TEST_F(Classic, TimelinePagesThroughItsHeadButtons) {
    Song s = song();
    stage::toggle(s, 9);
    stage::toggle(s, 13);
    put(s);
    auto scene = show(QStringLiteral("Timeline"), QStringLiteral("sky"), {{"rows", 5}});
    auto* down = scene->find<QQuickItem>("timeline.pageDown");
    auto* text = scene->find<QQuickItem>("timeline.pageText");
    ASSERT_NE(down, nullptr);
    ASSERT_NE(text, nullptr);
    // The third click is one more than the list can move, so the button must stop at the end as
    // the direct call does.
    for (int i = 0; i < 3; ++i) {
        QMetaObject::invokeMethod(down, "clicked");
        scene->settle();
    }
    EXPECT_EQ(studio->page(), 2);
    EXPECT_EQ(text->property("text").toString(), QStringLiteral("3 / 7"));
    // The first visible head is the third track; the catalogue track shows "music.note".
    EXPECT_EQ(Scene::search(scene->root(), QStringLiteral("head.0")), nullptr);
    ASSERT_NE(Scene::search(scene->root(), QStringLiteral("head.2")), nullptr);
    EXPECT_EQ(scene->find<QQuickItem>("head.icon.13")->property("name").toString(), QStringLiteral("music.note"));
    quillmar::testing::save(scene->grab(), QStringLiteral("classic-timeline-paging-sky"));
}

// A section's name is cut only where it cannot fit: in a one-bar section the number and the loop mark
// give way first; a section with room shows all three.
TEST_F(Classic, ASectionsNameIsCutOnlyWhereItCannotFit) {
    // Markers at 0, 1 and 2 in 16 bars give two sections of one bar and a last one of 14, so both
    // the cramped and the roomy layout appear in one scene.
    Song s = sectioned({0, 1, 2}, 16);
    s.sections = {"Call", "Reply", "Verse"};
    put(s);
    auto scene = show(QStringLiteral("Timeline"));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        auto* name = Scene::search(scene->root(), QStringLiteral("section.name.") + QString::number(i));
        ASSERT_NE(name, nullptr);
        // The section is found as the name's grandparent, so putting another item between them in
        // the QML makes the width below come from the wrong item.
        auto* section = name->parentItem()->parentItem();
        // 20 points are taken off for the space around the name. A name wider than the rest may be
        // cut and is not checked.
        const double room = section->width() - 20;
        if (name->implicitWidth() <= room) {
            EXPECT_FALSE(name->property("truncated").toBool())
                << name->property("text").toString().toStdString() << " cut in a section " << section->width() << " wide";
        }
    }
    // The last section runs to the end: its number shows beside the name.
    auto* last = Scene::search(scene->root(), QStringLiteral("section.name.2"));
    ASSERT_NE(last, nullptr);
    EXPECT_FALSE(last->property("truncated").toBool());
    quillmar::testing::save(scene->grab(), QStringLiteral("classic-timeline-short-sections"));
}

TEST_F(Classic, SplitAndMergeNeverShowAMarkerWithoutAName) {
    put(sectioned({0, 4, 8}));
    studio->select(0, 6);
    ClassicTimeline3 line;
    line.setStudioObject(studio.get());
    std::vector<std::pair<std::size_t, std::size_t>> seen;
    // Records both list lengths at the moment listeners are told, because a state that is wrong
    // only between two writes would not show in the final song.
    QObject::connect(studio.get(), &stage::Studio::songChanged, studio.get(),
                     [&] { seen.push_back({studio->song().markers.size(), studio->song().sections.size()}); });
    auto count = steps();
    line.splitOrMerge();
    EXPECT_EQ(studio->song().markers, (std::vector<std::int64_t>{0, 4, 6, 8}));
    // The split at bar 6 adds the third section, at index 2, and its default name carries that
    // position counted from one.
    EXPECT_EQ(studio->song().sections[2], "Part 3");
    EXPECT_TRUE(line.mergeHere());
    // The same call now merges, because bar 6 has become a marker.
    line.splitOrMerge();
    EXPECT_EQ(studio->song().markers, (std::vector<std::int64_t>{0, 4, 8}));
    EXPECT_EQ(steps(), count + 2);
    // Two actions must send exactly two signals. Writing markers and names one after the other
    // would send more, and one of them would show four markers with three names.
    ASSERT_EQ(seen.size(), 2u);
    for (const auto& [markers, names] : seen) EXPECT_EQ(markers, names);
}

TEST_F(Classic, DuplicateAndClearCell) {
    // Step 32 is the start of bar 2, the bar selected and duplicated below.
    Song eight = song({note(0, 60, 32, 4)});
    eight.chords = std::vector<std::string>(8, "C");
    put(eight);
    studio->select(0, 2);
    ClassicTimeline3 line;
    line.setStudioObject(studio.get());
    line.duplicate();
    EXPECT_EQ(studio->song().chords.size(), 9u);
    // The copy is inserted after the original and selected, so the clear that follows empties the
    // copy and leaves the first note as the single event.
    EXPECT_EQ(studio->bar(), 3);
    EXPECT_EQ(lastStep(), StudioAction3::timeline);

    line.clearCell();
    EXPECT_EQ(studio->song().events.size(), 1u);
    EXPECT_EQ(lastStep(), StudioAction3::notes);

    // Past the note limit: the alert, the stop, and no change.
    Song full = song();
    full.chords = std::vector<std::string>(128, "");
    // Every note lasts from step 8 up to 40 and so covers all of bar 1, steps 16 to 31. Clearing
    // that bar would split each into 8–16 and 32–40, doubling a list that is already full.
    for (std::size_t i = 0; i < stage::maxEvents; ++i) full.events.push_back(note(0, 21 + std::int64_t(i % 80), 8, 32));
    put(full);
    language(true);
    studio->start(false, false, false);
    studio->select(0, 1);
    // Confirms that the studio took the full list unchanged; with fewer notes the clear could
    // succeed and the refusal would not be tested.
    ASSERT_EQ(studio->song().events.size(), stage::maxEvents);
    ASSERT_TRUE(studio->running());
    const auto count = steps();
    line.clearCell();
    EXPECT_FALSE(studio->running());
    EXPECT_EQ(studio->alert(), "Splitting would exceed the event limit");
    EXPECT_EQ(studio->song().events.size(), stage::maxEvents);
    EXPECT_EQ(steps(), count);
    language(false);
}

TEST_F(Classic, TimelineFollowsOnlyWhenAsked) {
    Song long_ = song();
    long_.chords = std::vector<std::string>(64, "C");
    put(long_);
    auto scene = show(QStringLiteral("Timeline"));
    auto* scroller = scene->find<QQuickItem>("timeline.scroller");
    ASSERT_NE(scroller, nullptr);
    studio->setFollow(false);
    studio->select(0, 60);
    scene->settle();
    EXPECT_DOUBLE_EQ(scroller->property("contentX").toDouble(), 0);
    studio->setFollow(true);
    studio->select(0, 50);
    scene->settle();
    const double x = scroller->property("contentX").toDouble();
    EXPECT_GT(x, 0);
    // The least scroll: the bar's right edge meets the view's.
    EXPECT_NEAR(x + scroller->width(), 51 * scroller->property("contentWidth").toDouble() / 64, 1);
}

TEST_F(Classic, CandyHeadsShowMascotsByKind) {
    put(song());
    auto scene = show(QStringLiteral("Timeline"));
    for (int t = 0; t < 5; ++t) {
        auto* buddy = scene->find<QQuickItem>(("head.buddy." + std::to_string(t)).c_str());
        ASSERT_NE(buddy, nullptr);
        // The three kinds repeat over the tracks, so tracks 0 to 4 get 0, 1, 2, 0 and 1.
        EXPECT_EQ(buddy->property("kind").toInt(), t % 3);
        EXPECT_TRUE(buddy->isVisible());
    }
}

TEST_F(Classic, MutingDimsTheLane) {
    Song s = song({note(1, 60, 0, 16)});
    put(s);
    ClassicTimeline3::Chunk chunk;
    // Draws straight into an image without a scene, so the three colours differ only through the
    // song's mute and solo state. The chunk holds a pointer to the song, which must outlive the
    // draw call.
    const auto draw = [&](const Song& song) {
        QImage image(6 * 58, 41, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        chunk.song = &song;
        chunk.notes = song.events;
        chunk.track = 1;
        chunk.bar = 3;
        chunk.skin = frame::StudioSkin::mint;
        ClassicTimeline3::draw(p, chunk);
        // Reads one fixed pixel at x 29, half of the 58-wide cell, and y 32 after the cast. The
        // note fills the whole first bar, so the point stays on it in all three drawings.
        return image.pixelColor(29, int(41 - 10 + 1.7));
    };
    const QColor heard = draw(s);
    Song muted = classic::flippedMute(s, 1);
    const QColor dim = draw(muted);
    Song other = classic::flippedSolo(s, 0);
    const QColor unsoloed = draw(other);
    // A track silenced by a solo elsewhere must look the same as a muted one, and both must be
    // clearly different from one that is heard.
    EXPECT_LT(quillmar::testing::distance(dim, unsoloed), 3);
    EXPECT_GT(quillmar::testing::distance(heard, dim), 20);
}

TEST_F(Classic, Screenshots) {
    Song s = stage::rock();
    struct Shot {
        const char* name;
        const char* view;
        const char* sheet;
        int track;
        bool small;
    } shots[] = {{"roll-piano", "Roll", "", 0, false},     {"roll-drums", "Roll", "", 3, false},
                 {"panel-loop", "Panel", "loop", 0, false}, {"panel-bars", "Panel", "bars", 0, false},
                 {"panel-bpm", "Panel", "bpm", 0, false},   {"panel-note", "Panel", "note", 0, false},
                 {"panel-load", "Panel", "demo", 0, false}, {"timeline", "Timeline", "", 1, false},
                 {"timeline-compact", "Timeline", "", 1, true}};
    // Four skins, two languages and nine shots give 72 images, and each name carries all three
    // parts so that none overwrites another.
    for (const char* skin : {"classic", "candy", "rose", "celadon"})
        for (bool english : {false, true})
            for (const auto& shot : shots) {
                language(english);
                put(s);
                // Bar 5 is where the piano comes in.
                studio->select(shot.track, shot.track == 0 ? 4 : 1);
                if (std::string(shot.sheet) == "note") {
                    // The note panel shows the studio's current edit, so one is set before the
                    // sheet opens, and its track is selected to match.
                    studio->setEdit(s.events.front());
                    studio->select(s.events.front().t, 0);
                }
                if (std::string(shot.sheet) == "bpm") studio->setDraft("120");
                studio->setSheet(shot.sheet);
                QVariantMap extra;
                if (shot.small) extra.insert("small", true);
                auto scene = show(QString::fromLatin1(shot.view), QString::fromLatin1(skin), extra,
                                  std::string(shot.view) == "Panel" ? QSize{470, 520} : QSize{1000, 620});
                const QImage image = scene->grab();
                // A blank or unloaded view has few colours, so this catches a scene that failed to
                // draw without comparing it with a stored picture.
                EXPECT_GT(quillmar::testing::colours(image), 12) << shot.name << skin;
                quillmar::testing::save(image, QStringLiteral("classic-%1-%2-%3")
                                                   .arg(QString::fromLatin1(shot.name), QString::fromLatin1(skin),
                                                        english ? QStringLiteral("en") : QStringLiteral("zh")));
                studio->setSheet("");
            }
    language(false);
}

}  // namespace
}  // namespace quillmar::performance
