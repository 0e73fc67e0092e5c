/*
 * Exercises the desk's state in memory, with fake services in place of real ones and no storage
 * vault. Signal spies and counters check that a setter notifies on a real change and stays silent
 * otherwise, while revisions, the undo action and the edited flag show whether a call counted as
 * an edit. Further tests take the undo path through EditTarget3 and the grouping of several
 * installs into one step. The remaining ones check identifier parsing, the bytes delivered for
 * each export kind, and the language of names in exported files, partly by reading the results
 * with jq and midicsv.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "core/Failure.h"
#include "desk/Desk3.h"
#include "desk/DeskServices3.h"
#include "desk/FilesDeliver.h"
#include "desk/DeskPresentation3.h"
#include "desk/Sheet3.h"
#include "desk/fake/EditGroupSeam.h"
#include "desk/fake/FakeDeskServices3.h"
#include "document/EditTarget3.h"
#include "notation/Exchange3.h"
#include "notation/Notation3.h"
#include "frame/Language.h"
#include "support/Tools.h"

namespace quillmar::desk {
namespace {

using document::Bar3;
using document::Opus;

// Bars of 4, 3 and 4 beats: they start at beats 0, 4 and 7, and the project is 11 beats long.
// A candidate from a small fixture proposal: one note added to the first bar of the first track.
Candidate3 smallIdea(const Opus& opus) {
    // The new tone's id is used twice, as the operation's target and inside the tone itself, and
    // selection and proposal carry the same "base" string. Each call makes a fresh id, so two
    // calls give two different candidates.
    const Uuid track = opus.parts->front().id;
    Selection3 selection(opus, "base", 0, 1, {track});
    document::Tone3 tone;
    tone.id = Uuid::make();
    return Candidate3(opus, selection, ideas::NoteProposal3{1, "base", {{"note", track, tone.id, tone}}}, "Idea");
}

// The unequal middle bar catches code that divides by a fixed bar length: beat 7 divided by 4
// would land in bar 1, while here it opens bar 2.
Opus uneven() {
    Opus opus;
    Bar3 three;
    three.n = 3;
    opus.bars.set({Bar3{}, three, Bar3{}});
    return opus.checked();
}

// GoogleTest builds a new fixture for each test, so the fakes carry nothing over from one test to
// the next.
struct DeskStateTest : ::testing::Test {
    testing::FakeDeskServices3 fakes;
};

TEST(Sheet3Test, IdentifiersAreTheCaseNamesInOrderAndMatchExactly) {
    const std::vector<std::string_view> order{"capture", "take",       "insert", "rig",         "script",
                                              "versions", "assistant", "loop",   "learn",       "rigCompare",
                                              "tools",   "preferences", "strudel"};
    ASSERT_EQ(allSheets.size(), order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        // The enumerator's number has to equal its place in allSheets and in the list above. A
        // sheet added in the middle shifts the numbers behind it and fails here, as does a change
        // to the pinned value 9 of rigCompare.
        EXPECT_EQ(static_cast<std::size_t>(allSheets[i]), i);
        EXPECT_EQ(raw(allSheets[i]), order[i]);
        EXPECT_EQ(parseSheet3(order[i]), allSheets[i]);
    }
    EXPECT_EQ(parseSheet3("rigCompare"), Sheet3::rigCompare);
    EXPECT_EQ(static_cast<int>(*parseSheet3("rigCompare")), 9);
    // Parsing neither folds case nor trims blanks, and the empty text gives no sheet instead of a
    // default one.
    for (std::string_view wrong : {"RigCompare", "rigcompare", " rigCompare", "rigCompare ", "rig Compare", "", "none"})
        EXPECT_EQ(parseSheet3(wrong), std::nullopt) << wrong;
}

TEST(DeskPresentation3Test, EachPropertyNotifiesAloneAndOnlyOnAChange) {
    DeskPresentation3 p;
    QSignalSpy tab(&p, &DeskPresentation3::tabChanged);
    QSignalSpy sheet(&p, &DeskPresentation3::sheetChanged);
    QSignalSpy rendering(&p, &DeskPresentation3::renderingChanged);
    QSignalSpy progress(&p, &DeskPresentation3::progressChanged);
    // The counts come in the order tab, sheet, rendering, progress, and they are running totals,
    // never reset between the steps below.
    const auto counts = [&] { return std::vector<qsizetype>{tab.count(), sheet.count(), rendering.count(), progress.count()}; };

    // Zero is a progress value, not the absence of one, so rendering starts here and both signals
    // fire.
    p.setProgress(0.0);
    EXPECT_TRUE(p.rendering());
    EXPECT_EQ(counts(), (std::vector<qsizetype>{0, 0, 1, 1}));
    // The repeated 0.0 is silent and the next two values notify once each, which takes progress
    // from 1 to 3. Rendering was already on and stays at 1.
    p.setProgress(0.0);
    p.setProgress(0.3);
    p.setProgress(0.4);
    EXPECT_TRUE(p.rendering());
    EXPECT_EQ(counts(), (std::vector<qsizetype>{0, 0, 1, 3}));
    EXPECT_EQ(p.progressValue().toDouble(), 0.4);
    // Taking the value away ends the rendering, so this one call raises both counts.
    p.setProgress(std::nullopt);
    EXPECT_FALSE(p.rendering());
    EXPECT_FALSE(p.progressValue().isValid());
    EXPECT_EQ(counts(), (std::vector<qsizetype>{0, 0, 2, 4}));

    // Tab 0 and no sheet are the starting values, so writing them must leave the counts alone.
    p.setTab(0);
    p.setSheet(std::nullopt);
    EXPECT_EQ(counts(), (std::vector<qsizetype>{0, 0, 2, 4}));
    // One change of tab, then two of the sheet, to loop and on to tools. The second write of tab 4
    // and of loop adds nothing.
    p.setTab(4);
    p.setTab(4);
    p.setSheet(Sheet3::loop);
    p.setSheet(Sheet3::loop);
    p.setSheet(Sheet3::tools);
    EXPECT_EQ(counts(), (std::vector<qsizetype>{1, 2, 2, 4}));
    EXPECT_EQ(p.sheetValue(), "tools");
    p.setSheetValue("Tools");  // no such identifier: the sheet closes
    EXPECT_EQ(p.sheet(), std::nullopt);
    EXPECT_EQ(p.sheetValue(), "");
}

// Pins the values a new desk shows before anything is called on it. Tests further down write some
// of these same defaults to show that an unchanged value is silent, so a changed default has to be
// carried over there as well.
TEST_F(DeskStateTest, StartsWithTheDefaults) {
    Desk3 desk(Opus{}, fakes.services());
    EXPECT_EQ(desk.hint(), "选择音轨与位置，双击轨名可重命名");
    EXPECT_EQ(desk.meters(), "尚未测量");
    EXPECT_EQ(desk.error(), "");
    EXPECT_EQ(desk.playbackFailure(), std::nullopt);
    EXPECT_FALSE(desk.playing() || desk.saving() || desk.importing() || desk.modal());
    EXPECT_EQ(desk.output(), ExportFile3{});
    EXPECT_EQ(desk.output().format, ExportFile3::Format::data);
    EXPECT_EQ(desk.rate(), 48000);
    EXPECT_EQ(desk.bits(), 24);
    EXPECT_EQ(desk.wavTail(), 0);
    EXPECT_EQ(desk.assetRoot(), 60);
    EXPECT_EQ(desk.assetVelocity(), 127);
    EXPECT_TRUE(desk.versions().empty());
    EXPECT_TRUE(desk.storage().empty());
    EXPECT_EQ(desk.invitation(), std::nullopt);
    EXPECT_EQ(desk.incomingIdea(), std::nullopt);
    EXPECT_EQ(desk.inviteDeadline, Desk3::distantPast);
    EXPECT_EQ(desk.kind, "project");
    EXPECT_EQ(desk.filename, "");
    EXPECT_EQ(desk.device(), "");
    EXPECT_EQ(desk.vault(), nullptr);
    EXPECT_FALSE(desk.startsFresh() || desk.edited() || desk.renderRunning());
    EXPECT_EQ(desk.cache(), std::nullopt);
    EXPECT_EQ(desk.replacement(), std::nullopt);
    EXPECT_EQ(desk.tab(), 0);
    EXPECT_EQ(desk.sheet(), std::nullopt);
    EXPECT_EQ(desk.presentation().progress(), std::nullopt);
    // The two counters are added so that one check covers both; neither undo nor redo has been
    // reported yet.
    EXPECT_EQ(desk.historyFeedback().undo() + desk.historyFeedback().redo(), 0);
    EXPECT_FALSE(desk.playbackFeedback().pending);
    EXPECT_EQ(desk.playbackFeedback().startedAt(), std::nullopt);
    EXPECT_EQ(desk.session().current().at, 0);
    // The focus starts on a real track, the first one, rather than on an empty id.
    EXPECT_EQ(desk.session().current().focus, desk.session().current().score.parts->front().id);
    EXPECT_EQ(desk.session().controlRevision(), desk.session().scoreRevision());
    // Chinese-only texts are shown through the label table.
    EXPECT_EQ(frame::displayStatus(desk.hint(), true), "Select a track and position. Double-click a name to rename it.");
    EXPECT_EQ(frame::displayStatus(desk.meters(), true), "Not measured");
}

// Every published field: writing the value it holds notifies nobody, a new value notifies once.
TEST_F(DeskStateTest, PublishedFieldsNotifyOnlyOnAChange) {
    Desk3 desk(Opus{}, fakes.services());
    // One row per field. The signal is a member pointer, so one loop can spy on signals of
    // different fields; same writes the value a new desk holds, and changed writes another one.
    struct Case {
        const char* name;
        void (Desk3::*signal)();
        std::function<void()> same;
        std::function<void()> changed;
    };
    // The changed step runs twice, so it must write an equal value both times. That is why the two
    // idea rows build their candidate once in the capture: made inside the body, it would get a
    // new tone id on each call. Two rows differ from the default by the least possible: an empty
    // playback failure against none, and an empty output whose format alone is wav.
    const std::vector<Case> cases{
        {"hint", &Desk3::hintChanged, [&] { desk.setHint(desk.hint()); }, [&] { desk.setHint("x"); }},
        {"error", &Desk3::errorChanged, [&] { desk.setError(""); }, [&] { desk.setError("x"); }},
        {"playbackFailure", &Desk3::playbackFailureChanged, [&] { desk.setPlaybackFailure(std::nullopt); },
         [&] { desk.setPlaybackFailure(std::string()); }},
        {"playing", &Desk3::playingChanged, [&] { desk.setPlaying(false); }, [&] { desk.setPlaying(true); }},
        {"output", &Desk3::outputChanged, [&] { desk.setOutput({}); },
         [&] { desk.setOutput({Bytes(), ExportFile3::Format::wav}); }},
        {"saving", &Desk3::savingChanged, [&] { desk.setSaving(false); }, [&] { desk.setSaving(true); }},
        {"importing", &Desk3::importingChanged, [&] { desk.setImporting(false); }, [&] { desk.setImporting(true); }},
        {"rate", &Desk3::rateChanged, [&] { desk.setRate(48000); }, [&] { desk.setRate(44100); }},
        {"bits", &Desk3::bitsChanged, [&] { desk.setBits(24); }, [&] { desk.setBits(16); }},
        {"wavTail", &Desk3::wavTailChanged, [&] { desk.setWavTail(0); }, [&] { desk.setWavTail(3); }},
        {"meters", &Desk3::metersChanged, [&] { desk.setMeters("尚未测量"); }, [&] { desk.setMeters("x"); }},
        {"assetRoot", &Desk3::assetRootChanged, [&] { desk.setAssetRoot(60); }, [&] { desk.setAssetRoot(61); }},
        {"assetVelocity", &Desk3::assetVelocityChanged, [&] { desk.setAssetVelocity(127); },
         [&] { desk.setAssetVelocity(90); }},
        {"versions", &Desk3::versionsChanged, [&] { desk.setVersions({}); }, [&] { desk.setVersions({"a.json"}); }},
        {"storage", &Desk3::storageChanged, [&] { desk.setStorage({}); }, [&] { desk.setStorage({{"a", 1}}); }},
        {"invitation", &Desk3::invitationChanged, [&] { desk.setInvitation(std::nullopt); },
         [&, idea = smallIdea(desk.session().current().score)] { desk.setInvitation(idea.selection); }},
        {"incomingIdea", &Desk3::incomingIdeaChanged, [&] { desk.setIncomingIdea(std::nullopt); },
         [&, idea = smallIdea(desk.session().current().score)] { desk.setIncomingIdea(idea); }},
        {"device", &Desk3::deviceChanged, [&] { desk.setDevice(""); }, [&] { desk.setDevice("sink"); }},
        {"tab", &Desk3::tabChanged, [&] { desk.setTab(0); }, [&] { desk.setTab(4); }},
        {"sheet", &Desk3::sheetChanged, [&] { desk.setSheet(std::nullopt); }, [&] { desk.setSheet(Sheet3::loop); }},
    };
    for (const Case& c : cases) {
        // The rows share one desk, so the spy is made per row and starts at zero, whatever the
        // rows before it changed.
        QSignalSpy spy(&desk, c.signal);
        c.same();
        EXPECT_EQ(spy.count(), 0) << c.name;
        c.changed();
        // The second call writes what the field already holds, so the count must stay at one.
        c.changed();
        EXPECT_EQ(spy.count(), 1) << c.name;
    }
    // The last two rows wrote through the desk. Reading them from presentation() shows that the
    // desk keeps no separate tab or sheet of its own.
    EXPECT_EQ(desk.presentation().tab(), 4);
    EXPECT_EQ(desk.presentation().sheet(), Sheet3::loop);
}

TEST_F(DeskStateTest, ModalIsASheetOrTheImporterOrTheExporter) {
    Desk3 desk(Opus{}, fakes.services());
    // The signal belongs to the combined value, not to its three sources: opening the importer
    // while a sheet is up changes nothing that a listener can see.
    QSignalSpy modal(&desk, &Desk3::modalChanged);
    struct Case {
        const char* step;
        std::function<void()> act;
        bool modal;
    };
    // The steps build on one another and must stay in this order. The importer opens over the
    // sheet and outlives it, so modal holds through the first three rows and drops only at the
    // fourth.
    const std::vector<Case> cases{
        {"sheet", [&] { desk.setSheet(Sheet3::versions); }, true},
        {"importer too", [&] { desk.setImporting(true); }, true},
        {"sheet closed, importer up", [&] { desk.setSheet(std::nullopt); }, true},
        {"importer closed", [&] { desk.setImporting(false); }, false},
        {"exporter", [&] { desk.setSaving(true); }, true},
        {"exporter closed", [&] { desk.setSaving(false); }, false},
        {"sheet by identifier", [&] { desk.setSheetValue("strudel"); }, true},
        {"unknown identifier closes it", [&] { desk.setSheetValue("Strudel"); }, false},
    };
    bool last = false;
    int changes = 0;
    for (const Case& c : cases) {
        c.act();
        EXPECT_EQ(desk.modal(), c.modal) << c.step;
        // Counts the turns of the expected value. The rows give true, true, true, false, true,
        // false, true, false, so the total goes 1, 1, 1, 2, 3, 4, 5, 6, and the spy has to agree
        // after each step.
        if (c.modal != last) ++changes;
        last = c.modal;
        EXPECT_EQ(modal.count(), changes) << c.step;
    }
}

TEST_F(DeskStateTest, BarIsTheBarThatHoldsTheCursor) {
    Desk3 desk(uneven(), fakes.services());
    struct Case {
        double beat;
        int bar;
    };
    // A bar owns its first beat and not the beat where the next one begins: 3.99 is still bar 0
    // and 4 is bar 1. Beat 50 is past the end, so the seek pulls it back and the last bar holds
    // it.
    for (const Case& c : std::vector<Case>{{0, 0}, {3.99, 0}, {4, 1}, {6.99, 1}, {7, 2}, {10.5, 2}, {50, 2}}) {
        desk.seek(c.beat);
        EXPECT_EQ(desk.bar(), c.bar) << c.beat;
    }
}

TEST_F(DeskStateTest, SeekClampsStopsAndIsNoEdit) {
    Desk3 desk(uneven(), fakes.services());
    // The furthest cursor is 1/3840 of a beat short of the length 11, which keeps it inside the
    // last bar; beat 11 itself would belong to no bar.
    const double end = 11 - 1.0 / 3840;
    struct Case {
        double beat;
        double cursor;
    };
    // A finite beat is clamped to the nearer end, so -2 gives 0 and 1e9 gives the end. NaN and
    // infinity have no usable place and go to 0, so infinity is not treated like a very large
    // beat. The last row shows that the end itself is accepted as it is.
    const std::vector<Case> cases{{2.5, 2.5},
                                  {-2, 0},
                                  {11, end},
                                  {1e9, end},
                                  {std::numeric_limits<double>::quiet_NaN(), 0},
                                  {std::numeric_limits<double>::infinity(), 0},
                                  {end, end}};
    // Taken before the first seek, so that a revision moved by any of them shows up below.
    const Uuid control = desk.session().controlRevision();
    int stops = 0;
    // A connection to a plain lambda without a context object is called directly, inside the
    // emitting call, so the count is complete as soon as seek returns.
    QObject::connect(&desk, &Desk3::stopAudition, [&] { ++stops; });
    for (const Case& c : cases) {
        desk.seek(c.beat);
        EXPECT_EQ(desk.session().current().at, c.cursor) << c.beat;
    }
    // Every seek stops the audition, even one that leaves the cursor where it was, such as 1e9
    // straight after 11.
    EXPECT_EQ(stops, static_cast<int>(cases.size()));
    // Moving the cursor leaves no trace in the score's history: the control revision is the same,
    // there is nothing to undo and the desk has nothing to save.
    EXPECT_EQ(desk.session().controlRevision(), control);
    EXPECT_FALSE(desk.session().commands().undoAction().has_value());
    EXPECT_FALSE(desk.edited());
}

TEST_F(DeskStateTest, SeekOnAProjectWithoutLengthStaysAtZero) {
    Opus empty;
    // With no bars the length is 0, and the usual upper limit, the length less 1/3840, would be
    // negative. The cursor must not follow it below zero, and bar() still has to answer 0.
    empty.bars.set({});
    Desk3 desk(empty, fakes.services());
    desk.seek(5);
    EXPECT_EQ(desk.session().current().at, 0);
    EXPECT_EQ(desk.bar(), 0);
}

TEST_F(DeskStateTest, FocusWriteNotifiesButIsNoEdit) {
    Opus opus;
    // A copy of the first track with an id of its own, so the id is what tells the two apart when
    // the focus is looked up.
    document::Part3 second = opus.parts->front();
    second.id = Uuid::make();
    opus.parts.edit().push_back(second);
    Desk3 desk(opus, fakes.services());
    QSignalSpy session(&desk, &Desk3::sessionChanged);
    const Uuid control = desk.session().controlRevision();

    desk.setFocus(second.id);
    EXPECT_EQ(desk.index(), 1);
    EXPECT_EQ(session.count(), 1);
    // The same track again: the focus is already there, so no second signal.
    desk.setFocus(second.id);
    EXPECT_EQ(session.count(), 1);

    // A focus that names no track counts as the first track.
    desk.setFocus(Uuid::make());
    // The unknown id counts as the first track when it is read, yet it differs from the focus held
    // before, so the session signal still fires.
    EXPECT_EQ(desk.index(), 0);
    EXPECT_EQ(session.count(), 2);

    EXPECT_EQ(desk.session().controlRevision(), control);
    EXPECT_FALSE(desk.session().commands().undoAction().has_value());
    EXPECT_FALSE(desk.edited());
}

TEST_F(DeskStateTest, StopAuditionReachesEveryListenerAtOnce) {
    Desk3 desk(Opus{}, fakes.services());
    std::vector<int> heard;
    // The two listeners note their numbers so that the order of the calls is checked as well; Qt
    // calls slots in the order they were connected.
    QObject::connect(&desk, &Desk3::stopAudition, [&] { heard.push_back(1); });
    QObject::connect(&desk, &Desk3::stopAudition, [&] { heard.push_back(2); });
    const Uuid before = desk.generation();
    desk.stop();
    EXPECT_EQ(heard, (std::vector<int>{1, 2}));  // no event loop turn needed
    // A stop also replaces the generation id, so a value taken before the stop no longer matches
    // the desk's.
    EXPECT_NE(desk.generation(), before);
}

// The Edit menu's target over the desk: titles from the desk, steps through its history, nothing while
// a sheet is up.
TEST_F(DeskStateTest, TheEditMenuTargetStepsTheDeskHistory) {
    // The target is handed a shared pointer, so the desk comes from exercise() here and not from
    // the stack as in the tests above.
    std::shared_ptr<Desk3> desk = Desk3::exercise(Opus{}, fakes.services());
    Opus renamed = desk->session().current().score;
    renamed.title = "Renamed";
    desk->install(renamed);

    // Built after the install, so it finds one step to undo and none to redo.
    document::EditTarget3 target = document::EditTarget3::score(desk, {}, {});
    EXPECT_TRUE(target.canUndo);
    EXPECT_FALSE(target.canRedo);
    EXPECT_EQ(target.undoTitle, desk->undoTitle());
    // False steps back. The title returns to the default, and the history feedback counts one
    // undo.
    target.step(false);
    EXPECT_EQ(desk->session().current().score.title, Opus{}.title);
    EXPECT_EQ(desk->historyFeedback().undo(), 1);

    desk->setSheet(Sheet3::preferences);
    // The step back left something to redo, so without the sheet this new target would offer it.
    // The open sheet is what makes canRedo false.
    EXPECT_FALSE(document::EditTarget3::score(desk, {}, {}).canRedo);
}

// The test seam holds a gesture open: changes inside it are one step, taken when the seam lets go.
TEST_F(DeskStateTest, AHeldEditGroupMakesItsChangesOneStep) {
    Desk3 desk(Opus{}, fakes.services());
    {
        // The group lasts as long as this object: depth is 1 inside the block and 0 behind it. The
        // undo therefore has to come after the closing brace.
        testing::EditGroupSeam held(desk);
        EXPECT_EQ(testing::EditGroupSeam::depth(desk), 1);
        for (const char* title : {"One", "Two"}) {
            // Starts from the current score on each turn, so the second rename builds on the
            // first.
            Opus renamed = desk.session().current().score;
            renamed.title = title;
            desk.install(renamed);
        }
    }
    EXPECT_EQ(testing::EditGroupSeam::depth(desk), 0);
    EXPECT_EQ(desk.session().current().score.title, "Two");
    // One undo goes back past both renames.
    std::shared_ptr<Desk3> shared(&desk, [](Desk3*) {});
    // The shared pointer above has a deleter that does nothing, since the desk lives on the stack
    // and must not be deleted through it. Without the group this single step back would end at
    // "One"; with it, it reaches the title from before both renames.
    document::EditTarget3::score(shared, {}, {}).step(false);
    EXPECT_EQ(desk.session().current().score.title, Opus{}.title);
}

TEST(ExportFile3Test, FormatsAreNamedByTheirRawValue) {
    const std::vector<std::string_view> names{"data", "wav", "mid", "json", "musicxml", "html", "js", "abc",
                                              "previewWAV"};
    // The size is asserted first because the loop indexes both lists by the same number.
    ASSERT_EQ(allExportFormats.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(raw(allExportFormats[i]), names[i]);
        EXPECT_EQ(parseExportFormat(names[i]), allExportFormats[i]);
    }
    // Matching is exact in case and length. "staff" is an export kind but no format: its file is
    // html.
    for (std::string_view wrong : {"WAV", "html ", "", "staff", "previewwav"})
        EXPECT_EQ(parseExportFormat(wrong), std::nullopt) << wrong;
}

TEST(DeskDeliverTest, EachKindGivesItsWritersBytes) {
    Opus opus;
    opus.title = "Demo";
    // The whole output is compared with that of the writer called directly, so deliver may add
    // nothing of its own for these kinds.
    EXPECT_EQ(files::deliver(opus, "mid"), Exchange3::midi(opus));
    EXPECT_EQ(files::deliver(opus, "musicxml"), Exchange3::xml(opus));
    for (std::string_view kind : {"staff", "number", "tab"})
        EXPECT_EQ(files::deliver(opus, kind), Notation3::html(opus, kind)) << kind;
    // Only the exact names pick a writer: everything else is the project document.
    for (std::string_view kind : {"json", "js", "abc", "anything", "MID", "MusicXML", "Staff", ""})
        EXPECT_EQ(Opus::read(files::deliver(opus, kind)), opus) << kind;
    // Another program reads the "MID" delivery as JSON: jq finds the title.
    quillmar::testing::TempFolder folder;
    // The uppercase kind is the telling one here, because a match that ignored case would have
    // written a MIDI file instead.
    quillmar::testing::writeAll(folder.file("delivered.json"), files::deliver(opus, "MID").view());
    // With -r jq prints the bare string, without quotes, and ends it with a newline.
    EXPECT_EQ(quillmar::testing::mustRun({"jq", "-r", ".title", folder.file("delivered.json")}), "Demo\n");
}

// An English session's files name the built-in work and instruments in English, as its window does; a
// Chinese session's in Chinese; a name someone typed stays as typed in both.
TEST(DeskDeliverTest, NamesInFilesFollowTheSessionsLanguage) {
    Opus opus;
    opus.title = "未命名作品";
    auto& parts = opus.parts.edit();
    parts[0].name = "钢琴";
    // Both copies are taken from parts[0] as separate objects before anything is pushed, because
    // push_back may move the elements and leave references to them dangling.
    document::Part3 guzheng = parts[0];
    guzheng.id = quillmar::Uuid::make();
    guzheng.name = "古筝";
    guzheng.instrument = 7;
    document::Part3 typed = parts[0];
    typed.id = quillmar::Uuid::make();
    typed.name = "晨光 Lead";
    parts.push_back(guzheng);
    parts.push_back(typed);
    // Gives each track a single note with its own id. The loop runs after the pushes and by
    // reference, so it changes the tracks inside the opus and not the copies above.
    for (auto& part : parts) {
        document::Tone3 t;
        t.id = quillmar::Uuid::make();
        t.pitch = part.instrument == 7 ? 62 : 60;
        t.duration = 1;
        part.notes.set({t});
    }
    opus = opus.checked();

    quillmar::testing::TempFolder folder;
    struct Case {
        bool english;
        // Order and number matter: the MIDI test compares the entire list with the titles in the
        // order they stand in the file.
        std::vector<std::string> names;  // title, then the tracks
        std::string lang;
    };
    for (const Case& c : {Case{true, {"Untitled", "Piano", "Guzheng", "晨光 Lead"}, "lang=\"en\""},
                          Case{false, {"未命名作品", "钢琴", "古筝", "晨光 Lead"}, "lang=\"zh-CN\""}}) {
        SCOPED_TRACE(c.english ? "English" : "Chinese");
        // Both languages write to the same path, so the second run replaces the first file before
        // midicsv reads it.
        quillmar::testing::writeAll(folder.file("score.mid"), files::deliver(opus, "mid", c.english).view());
        const std::string csv = quillmar::testing::mustRun({"midicsv", folder.file("score.mid")});
        std::vector<std::string> named;
        std::istringstream lines(csv);
        for (std::string line; std::getline(lines, line);) {
            // A CSV row with a title carries this text; other rows are skipped. The search pattern
            // is 10 characters long including the opening quote, so the name starts at at + 10 and
            // runs up to the last quote of the row.
            const auto at = line.find("Title_t, \"");
            if (at == std::string::npos) continue;
            // midicsv writes each byte above 127 as a backslash and three octal digits.
            const std::string quoted = line.substr(at + 10, line.rfind('"') - at - 10);
            std::string name;
            for (std::size_t i = 0; i < quoted.size(); ++i) {
                // Three digits must follow the backslash inside the text. For example \346 is 3 *
                // 64 + 4 * 8 + 6 = 230, the byte E6 that opens 晨. The extra step of 3 and the
                // loop's own step pass over the four characters.
                if (quoted[i] == '\\' && i + 3 < quoted.size()) {
                    name += static_cast<char>(std::stoi(quoted.substr(i + 1, 3), nullptr, 8));
                    i += 3;
                } else {
                    name += quoted[i];
                }
            }
            named.push_back(name);
        }
        // Comparing the lists whole also catches a missing, doubled or reordered name; the raw CSV
        // is printed on failure.
        EXPECT_EQ(named, c.names) << csv;

        for (std::string_view kind : {"staff", "number", "tab"}) {
            const std::string page(files::deliver(opus, kind, c.english).view());
            EXPECT_NE(page.find(c.lang), std::string::npos) << kind;
            // The names are looked for in the complete page, before the copy below loses the typed
            // one.
            for (const std::string& name : c.names) EXPECT_NE(page.find(name), std::string::npos) << kind << " " << name;
            // The page's own words: no Chinese left in an English page beyond the typed name.
            std::string rest = page;
            // The typed name stays Chinese in both languages and would hide a real leftover, so
            // every copy of it is cut out. Each turn removes one match, so the loop ends when none
            // is left.
            for (std::size_t at; (at = rest.find("晨光")) != std::string::npos;) rest.erase(at, std::string("晨光").size());
            // A lead byte of E4 to E9 starts a character of U+4000 to U+9FFF: Chinese.
            const bool han = std::any_of(rest.begin(), rest.end(), [](char ch) {
                // Where char is signed, a byte such as E6 is negative and would fail both
                // comparisons, hence the cast.
                const auto b = static_cast<unsigned char>(ch);
                return b >= 0xE4 && b <= 0xE9;
            });
            // Checked in both directions: an English page must hold no Chinese, and a Chinese page
            // must still hold some once the typed name is gone.
            EXPECT_EQ(han, !c.english) << kind;
        }
    }
}

TEST(DeskServicesTest, WithoutAnInstalledPairOnlyProjectJsonOpensAndThereIsNoDemo) {
    Opus opus;
    opus.title = "Opened";
    // Starts from a set with no services assigned, so the calls below reach whatever complete()
    // filled in.
    const DeskServices3 services = DeskServices3{}.complete();
    EXPECT_EQ(services.open(opus.data3(), "json"), opus);
    // The JSON is cut off before its closing brace. The error has to reach the caller as a Failure
    // instead of an empty project.
    EXPECT_THROW(services.open(Bytes(std::string("{\"version\":3")), "json"), Failure);
    EXPECT_THROW(services.demo(), OpusError);
}

}  // namespace
}  // namespace quillmar::desk
