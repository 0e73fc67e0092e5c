/*
 * Checks how tempo, meter and bar edits reshape a project, first with the arithmetic of Tempo3,
 * then with TempoPanel3 on a desk without QML, and last in the loaded view. The panel edits a
 * draft: setters change only that, and commit writes it to the project as one undo step. Moving
 * the playhead to another bar or installing another project reloads the draft. A meter change
 * alters a bar's length in beats, so notes, curve points, cues and the playhead must be carried
 * along with their bars. A refused edit has to leave the project as it was.
 */
#include <gtest/gtest.h>

#include <QLocale>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <cmath>

#include "desk/Desk3.h"
#include "desk/fake/FakeDeskServices3.h"
#include "document/BeatClock3.h"
#include "frame/StudioLanguage.h"
#include "panels/TempoPanel3.h"
#include "support/DeskSheet.h"
#include "support/Fits.h"
#include "support/Screens.h"

namespace quillmar::panels {
namespace {

using document::Bar3;
using document::BeatClock3;
using document::Clip3;
using document::Knot3;
using document::Opus;
using document::RigCue3;
using document::RoomCue3;
using document::Tone3;

// Builds a note with an id of its own, so that two notes in one list stay distinct; fields not set
// here keep their defaults.
Tone3 tone(std::int64_t pitch, double start, double duration) {
    Tone3 t;
    t.id = Uuid::make();
    t.pitch = pitch;
    t.start = start;
    t.duration = duration;
    return t;
}

// Eight bars of 4/4 with a note, a curve, a clip, a rig cue and a room cue in bar 3 (beats 8 … 12).
Opus placed() {
    Opus opus;
    auto& part = opus.parts.edit()[0];
    part.notes.set({tone(60, 10, 1), tone(62, 11, 2)});  // the second ends in bar 4
    // The second point lies in bar 8, just before the end at 32, and so shows what an edit in bar
    // 3 does to positions far behind it.
    part.curves.edit()["volume"] = {Knot3{10, 0.5, "linear"}, Knot3{31.9, 1, "linear"}};
    part.rigCues.set({RigCue3{10, {}}});
    opus.rooms.set({RoomCue3{10, opus.halls[0]}});
    auto& bars = opus.bars.edit();
    bars[0].label = "前奏";
    bars[2].label = "主歌";
    bars[5].label = "副歌";
    // Only this bar has a key signature, which lets the all-bars test see that it is neither lost
    // nor spread.
    bars[5].keySignature = document::KeySignature3{};
    return opus;
}

// The order of the members matters: the fakes must exist before the desk takes their services, and
// the desk before the panel takes its address. Destruction runs the other way round, so the panel
// goes first.
struct Panel {
    desk::testing::FakeDeskServices3 fakes;
    desk::Desk3 desk;
    TempoPanel3 panel{&desk};
    explicit Panel(Opus opus) : desk(std::move(opus), fakes.services()) {}
    const Opus& score() const { return desk.session().current().score; }
    std::size_t undos() const { return desk.session().commands().ledger.past.size(); }
};

TEST(Tempo3, MovingAPositionKeepsItsPlaceInItsBar) {
    std::vector<Bar3> four(3);
    std::vector<Bar3> three = four;
    // Only the middle bar shrinks, so the bars start at 0, 4 and 8 on the old clock and at 0, 4
    // and 7 on the new one.
    three[1].n = 3;
    const BeatClock3 old{Shared<std::vector<Bar3>>(four)}, now{Shared<std::vector<Bar3>>(three)};
    // A position at beat 2 of 4 in bar 2 goes to beat 1.5 of 3; later ones move one beat earlier.
    EXPECT_DOUBLE_EQ(Tempo3::move(old, now, 6), 5.5);
    EXPECT_DOUBLE_EQ(Tempo3::move(old, now, 9), 8);
    EXPECT_DOUBLE_EQ(Tempo3::move(old, now, 3), 3);
    // At or past the end the last bar carries it on; before the start bar 0 does.
    EXPECT_DOUBLE_EQ(Tempo3::move(old, now, 12), 11);
    EXPECT_DOUBLE_EQ(Tempo3::move(old, now, 14), 13);
    EXPECT_DOUBLE_EQ(Tempo3::move(old, now, -1), -1);

    // A ramp cannot run past the last bar: 4 bars asked for from index 6 of 8 leave 8 − 6 = 2,
    // while from index 0 all 4 fit.
    EXPECT_EQ(Tempo3::rampCount(4, 8, 6), 2);
    EXPECT_EQ(Tempo3::rampCount(4, 8, 0), 4);
    EXPECT_EQ(Tempo3::barTitle(3, true), "Bar 3");
    EXPECT_EQ(Tempo3::barTitle(3, false), "第 3 小节");
    EXPECT_EQ(Tempo3::rampRange(3, 6, true), "Bars 3–6");
    EXPECT_EQ(Tempo3::rampRange(3, 6, false), "第 3–6 小节");
    EXPECT_EQ(Tempo3::barsLabel(2, true), "Bars   2");
    EXPECT_EQ(Tempo3::barsLabel(2, false), "共 2 小节");
    EXPECT_EQ(Tempo3::meterLabel(7, true), "Meter   7");
    EXPECT_EQ(Tempo3::meterLabel(7, false), "拍号   7");
}

TEST(TempoPanel3, TempoOnlyInTheCurrentBarMovesNothing) {
    Panel p(placed());
    p.desk.seek(9);
    // Bars are counted from zero here: beat 9 lies in 8 … 12, which is index 2, though the title
    // calls it bar 3.
    EXPECT_EQ(p.panel.current(), 2);
    EXPECT_EQ(p.panel.draft().label, "主歌");
    const auto before = p.undos();
    // This has to be a copy, because score() refers to the current project and the commit below
    // changes that.
    const Opus was = p.score();
    p.panel.setBpm(120);
    p.panel.setEndBPM(130);
    p.panel.setLabel(QStringLiteral("桥段"));
    p.panel.commit();
    // Three setters and one commit make one step, since the setters touch only the draft.
    EXPECT_EQ(p.undos(), before + 1);
    const auto& bars = *p.score().bars;
    EXPECT_EQ(bars[2].bpm, 120);
    EXPECT_EQ(bars[2].endBPM, 130);
    EXPECT_EQ(bars[2].label, "桥段");
    for (std::size_t i = 0; i < bars.size(); ++i)
        if (i != 2) { EXPECT_EQ(bars[i], (*was.bars)[i]) << i; }
    EXPECT_EQ(*p.score().parts, *was.parts);
    EXPECT_EQ(*p.score().rooms, *was.rooms);
    // Tempo changes no bar's length in beats, so the playhead has nowhere to move.
    EXPECT_EQ(p.desk.cursor(), 9);
    // Passing false undoes. A single undo must restore the whole project, not just the bar.
    p.desk.history(false);
    EXPECT_EQ(p.score(), was);
}

TEST(TempoPanel3, AThreeFourBarMovesEveryPositionInsideAndAfterIt) {
    Panel p(placed());
    p.desk.seek(11);  // beat 3 of bar 3
    // The argument is the numerator: 3 gives three beats to the bar here, and 6 in the next test
    // gives 6/8.
    p.panel.preset(3);
    p.panel.commit();
    const auto& part = (*p.score().parts)[0];
    EXPECT_EQ((*p.score().bars)[2].n, 3);
    // The note at beat 2 of 4 goes to beat 1.5 of 3.
    EXPECT_DOUBLE_EQ((*part.notes)[0].start, 9.5);
    // Both ends scale with the bar: 10 … 11 becomes 9.5 … 10.25, so the length shrinks by the same
    // 3/4.
    EXPECT_DOUBLE_EQ((*part.notes)[0].duration, 0.75);
    // Start in bar 3, end in bar 4: each end moves with its own bar.
    EXPECT_DOUBLE_EQ((*part.notes)[1].start, 8 + 3 * 0.75);
    // The old end, 13, is one beat into bar 4, whose start moves from 12 to 11. It becomes 12, so
    // the note now lasts 1.75 beats; scaling its duration of 2 by 3/4 would be wrong.
    EXPECT_DOUBLE_EQ((*part.notes)[1].start + (*part.notes)[1].duration, 12);
    EXPECT_DOUBLE_EQ(part.curves->at("volume")[0].beat, 9.5);
    // Bars after the edited one only shift, by the beat that bar 3 lost: 31.9 − 1.
    EXPECT_DOUBLE_EQ(part.curves->at("volume")[1].beat, 30.9);
    EXPECT_DOUBLE_EQ((*part.rigCues)[0].beat, 9.5);
    EXPECT_DOUBLE_EQ((*p.score().rooms)[0].beat, 9.5);
    // The playhead is carried like a note: three quarters into bar 3 before and after.
    EXPECT_DOUBLE_EQ(p.desk.cursor(), 10.25);
}

TEST(TempoPanel3, AllBarsTakesTheMeterAndTempiAndOnlyTheCurrentBarTakesTheLabel) {
    Opus opus = placed();
    auto& part = opus.parts.edit()[0];
    // A point near the end of a 4/4 bar that moves past the new end is placed at the end.
    part.curves.edit()["pan"] = {Knot3{31.99, 0.2, "linear"}};
    Panel p(std::move(opus));
    p.desk.seek(9);
    p.panel.setScope(Tempo3::Scope::all);
    p.panel.preset(6);
    p.panel.setBpm(110);
    p.panel.setEndBPM(110);
    p.panel.setLabel(QStringLiteral("尾声"));
    p.panel.commit();
    const auto& bars = *p.score().bars;
    for (const auto& bar : bars) {
        EXPECT_EQ(bar.n, 6);
        EXPECT_EQ(bar.d, 8);
        EXPECT_EQ(bar.bpm, 110);
    }
    EXPECT_EQ(bars[0].label, "前奏");
    EXPECT_EQ(bars[2].label, "尾声");
    EXPECT_EQ(bars[5].label, "副歌");
    // The key signature is no part of an all-bars edit: the bar that had one keeps it, and the
    // current bar gains none.
    EXPECT_TRUE(bars[5].keySignature.has_value());
    EXPECT_FALSE(bars[2].keySignature.has_value());
    // 6/8 bars are 3 beats long: 24 in all.
    EXPECT_LE((*p.score().parts)[0].curves->at("pan")[0].beat, 24.0);
}

TEST(TempoPanel3, ARampSetsTheTempiLinearlyAndTheScopeSwitchReloads) {
    Panel p(Opus{});
    p.desk.seek(8);
    // Typed but not committed, so 150 exists in the draft alone; the project still holds 96.
    p.panel.setEndBPM(150);
    // Between this bar and all bars the edited draft stays.
    p.panel.setScope(Tempo3::Scope::all);
    EXPECT_EQ(p.panel.draft().endBPM, 150);
    // Into the ramp the draft is reloaded, its end tempo the ramp's last bar's.
    p.panel.setScope(Tempo3::Scope::ramp);
    EXPECT_EQ(p.panel.draft().endBPM, 96);
    EXPECT_EQ(p.panel.rampCount(), 4);
    p.panel.setBpm(100);
    p.panel.setEndBPM(140);
    const auto before = p.undos();
    p.panel.commit();
    EXPECT_EQ(p.undos(), before + 1);
    const auto& bars = *p.score().bars;
    // From 100 to 140 over 4 bars is 10 per bar: 100 to 110, 110 to 120, 120 to 130 and 130 to
    // 140. Each bar ends at the tempo with which the next begins, so there is no jump inside the
    // ramp.
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(bars[2 + i].bpm, 100 + 10 * i);
        EXPECT_DOUBLE_EQ(bars[2 + i].endBPM, 110 + 10 * i);
        EXPECT_EQ(bars[2 + i].n, 4);
    }
    // The bars on either side of the ramp, index 1 and index 6, keep their tempo.
    EXPECT_EQ(bars[1].endBPM, 96);
    EXPECT_EQ(bars[6].bpm, 96);
    EXPECT_EQ(p.desk.cursor(), 8);
}

TEST(TempoPanel3, ResizingTheRampCarriesAnUntypedEndTempoOnly) {
    Opus opus;
    auto& bars = opus.bars.edit();
    // Each end tempo gives away its bar: 100 plus the index. A draft showing 107 was therefore
    // read from index 7.
    for (std::size_t i = 0; i < bars.size(); ++i) bars[i].endBPM = 100 + static_cast<double>(i);
    Panel p(std::move(opus));
    p.desk.seek(6 * 4);  // the last bar but one
    p.panel.setScope(Tempo3::Scope::ramp);
    // From index 6 of 8 only two bars remain, so the ramp ends in index 7, whose end tempo is 107.
    EXPECT_EQ(p.panel.rampCount(), 2);
    EXPECT_EQ(p.panel.draft().endBPM, 107);
    // With one bar the ramp ends at index 6, and since nobody has typed an end tempo the draft
    // follows to 106.
    p.panel.resizeRamp(1);
    EXPECT_EQ(p.panel.draft().endBPM, 106);
    EXPECT_EQ(p.panel.requestedBars(), 1);
    p.panel.setEndBPM(150);
    p.panel.resizeRamp(2);
    // A typed value outranks the bars: without that rule the resize would have put 107 back.
    EXPECT_EQ(p.panel.draft().endBPM, 150);
    EXPECT_EQ(p.panel.rampCount(), 2);
}

TEST(TempoPanel3, RefusalsKeepTheProjectAndTheDraft) {
    // One text typed into the tempo field, and whether it reads as a number at all. Being a number
    // is not enough: the range is checked only at commit.
    struct Case {
        const char* typed;
        bool parses;
    };
    // 19.5 and 330 lie just outside the two ends of the range. NaN compares false with any bound,
    // so a check that only asks "below 20 or above 320" would let it pass.
    for (const Case c : {Case{"330", true}, Case{"nan", true}, Case{"inf", true}, Case{"19.5", true},
                         Case{"", false}, Case{"abc", false}}) {
        // A new desk for each case, so that no error or draft left by one case can satisfy the
        // next.
        Panel p(Opus{});
        const Opus was = p.score();
        EXPECT_EQ(p.panel.typeBpm(QString::fromUtf8(c.typed), false), c.parses) << c.typed;
        if (!c.parses) {
            // Text that is no number leaves the draft at its old tempo, and there is nothing to
            // commit.
            EXPECT_EQ(p.panel.draft().bpm, 96) << c.typed;
            continue;
        }
        p.panel.commit();
        EXPECT_EQ(p.desk.errorValue().toStdString(), "速度范围为 20 到 320") << c.typed;
        EXPECT_EQ(p.score(), was);
    }
    // Removing the last bar would leave a note past the end: the desk refuses; draft and playhead stay.
    Opus opus;
    // The note fills 30 … 31 in the last bar; without that bar the project would end at 28.
    opus.parts.edit()[0].notes.set({tone(60, 30, 1)});
    Panel p(std::move(opus));
    p.desk.seek(5);
    p.panel.setBpm(101);
    p.panel.removeLastBar();
    EXPECT_EQ(p.score().bars->size(), 8u);
    EXPECT_FALSE(p.desk.errorValue().isEmpty());
    // A meter change the desk refuses (over 15 minutes) keeps the playhead and the draft.
    Opus longer;
    // 60 bars of 4 beats at 20 BPM take 240 × 3 s = 12 minutes, which is allowed. With 8 beats to
    // the bar they would take 24 minutes.
    longer.bars.set(std::vector<Bar3>(60, Bar3{4, 4, 20, 20, {}, {}}));
    Panel q(std::move(longer));
    q.desk.seek(6);
    q.panel.setScope(Tempo3::Scope::all);
    q.panel.setN(8);
    q.panel.commit();
    EXPECT_EQ((*q.score().bars)[0].n, 4);
    // Had the playhead been carried before the refusal, beat 6, halfway through bar 2, would now
    // stand at 8 + 4 = 12.
    EXPECT_EQ(q.desk.cursor(), 6);
    // The draft keeps the refused 8, so what was typed is not lost.
    EXPECT_EQ(q.panel.draft().n, 8);
}

TEST(TempoPanel3, AppendRemoveAndNavigation) {
    Panel p(Opus{});
    EXPECT_EQ(p.panel.current(), 0);
    // At the first bar there is nothing before it, so the playhead stays.
    p.panel.previousBar();
    EXPECT_EQ(p.desk.cursor(), 0);
    p.panel.nextBar();
    EXPECT_EQ(p.desk.cursor(), 4);
    p.panel.preset(3);
    p.panel.setLabel(QStringLiteral("尾声"));
    const auto before = p.undos();
    // Meter and label were never committed, so the new bar can have them only from the draft.
    p.panel.appendBar();
    ASSERT_EQ(p.score().bars->size(), 9u);
    EXPECT_EQ(p.score().bars->back().n, 3);
    EXPECT_EQ(p.score().bars->back().label, "尾声");
    p.panel.removeLastBar();
    p.panel.removeLastBar();
    EXPECT_EQ(p.score().bars->size(), 7u);
    // One append and two removals, a step each, take the project from 8 bars to 9, 8 and 7.
    EXPECT_EQ(p.undos(), before + 3);

    Opus one;
    one.bars.set({Bar3{}});
    Panel q(std::move(one));
    // A project keeps at least one bar, so this removal does nothing.
    q.panel.removeLastBar();
    EXPECT_EQ(q.score().bars->size(), 1u);
    q.panel.nextBar();
    EXPECT_EQ(q.desk.cursor(), 0);
}

TEST(TempoPanel3, TheMarkerShowsItsTranslationAndStoresWhatIsTyped) {
    Panel p(placed());
    p.panel.setEnglish(true);
    const QString shown = p.panel.shownLabel();
    // Handing the shown translation back keeps the stored marker.
    p.panel.setLabel(shown);
    EXPECT_EQ(p.panel.draft().label, "前奏");
    p.panel.setLabel(QStringLiteral("Intro 2"));
    EXPECT_EQ(p.panel.draft().label, "Intro 2");
}

TEST(TempoPanel3, TheBpmFieldReadsTheUsersLocale) {
    // A default-constructed QLocale is the current default. That default belongs to the whole
    // process, so it is kept here and put back at the end.
    const QLocale was;
    Panel p(Opus{});
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_TRUE(p.panel.typeBpm(QStringLiteral("96,5"), false));
    EXPECT_EQ(p.panel.draft().bpm, 96.5);
    EXPECT_EQ(p.panel.bpmText(96.5), QStringLiteral("96,5"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The flag picks the field: true writes the end tempo, false the start tempo.
    EXPECT_TRUE(p.panel.typeBpm(QStringLiteral("97.5"), true));
    EXPECT_EQ(p.panel.draft().endBPM, 97.5);
    QLocale::setDefault(was);
}

TEST(TempoPanel3, AnEditFromElsewhereOrAMoveReloadsTheDraft) {
    Panel p(placed());
    p.panel.setBpm(200);
    p.desk.seek(1);  // the same bar: the draft stays
    EXPECT_EQ(p.panel.draft().bpm, 200);
    p.desk.seek(9);
    EXPECT_EQ(p.panel.draft().bpm, 96);
    p.panel.setBpm(200);
    Opus copy = p.score();
    // Only the title differs, yet the draft must go: any installed project drops it, even when no
    // bar has changed.
    copy.title = "other";
    p.desk.install(std::move(copy));
    EXPECT_EQ(p.panel.draft().bpm, 96);
}

TEST(TempoView, DrivesTheModelAndScreens) {
    for (const char* skin : {"classic", "candy", "sky"}) {
        for (bool english : {false, true}) {
            quillmar::testing::English language(english);
            desk::testing::FakeDeskServices3 fakes;
            desk::Desk3 desk(placed(), fakes.services());
            desk.seek(9);
            // Declared after the desk, whose raw pointer it receives below, so the view is
            // destroyed first.
            QQuickView view;
            // Lets the engine find the QML modules that are compiled into the resources under this
            // path.
            view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
            view.setResizeMode(QQuickView::SizeViewToRootObject);
            // Initial properties apply while the root object is being created, so they must be set
            // before setSource.
            view.setInitialProperties({{QStringLiteral("skin"), QString::fromLatin1(skin)},
                                       {QStringLiteral("view"), QStringLiteral("TempoPanel3")},
                                       {QStringLiteral("viewWidth"), 940},
                                       {QStringLiteral("viewHeight"), 200},
                                       {QStringLiteral("desk"), QVariant::fromValue<QObject*>(&desk)}});
            view.setSource(QUrl::fromLocalFile(QStringLiteral(QUILLMAR_PANELS_QML "/PanelSheet.qml")));
            // A QML error does not stop the program, so each one is turned into a test failure.
            for (const auto& error : view.errors()) ADD_FAILURE() << error.toString().toStdString();
            view.show();
            QTest::qWait(250);
            auto* host = view.rootObject()->findChild<QQuickItem*>(QStringLiteral("host"));
            ASSERT_NE(host, nullptr);
            // The host holds the loaded panel in its item property, and the panel exposes its
            // model as state; both casts give null on a wrong type.
            auto* item = host->property("item").value<QQuickItem*>();
            ASSERT_NE(item, nullptr);
            auto* state = item->property("state").value<TempoPanel3*>();
            ASSERT_NE(state, nullptr);
            EXPECT_EQ(state->current(), 2);
            EXPECT_EQ(state->barTitle(), english ? QStringLiteral("Bar 3") : QStringLiteral("第 3 小节"));
            // The Apply button reaches the model: one step.
            const auto before = desk.session().commands().ledger.past.size();
            state->setBpm(118);
            auto* apply = item->findChild<QQuickItem*>(QStringLiteral("tempo.apply"));
            ASSERT_NE(apply, nullptr);
            // Emits the button's signal by name. This tests its connection to the model, not the
            // mouse geometry.
            QMetaObject::invokeMethod(apply, "clicked");
            EXPECT_EQ(desk.session().commands().ledger.past.size(), before + 1);
            EXPECT_EQ((*desk.session().current().score.bars)[2].bpm, 118);
            QTest::qWait(100);
            quillmar::testing::save(view.grabWindow(), QStringLiteral("panels-tempo-%1-%2").arg(
                QString::fromLatin1(skin), english ? QStringLiteral("en") : QStringLiteral("zh")));
            // Skins are compared in the bar scope; one skin is enough to picture the ramp.
            if (std::string(skin) == "sky") {
                state->setScope(Tempo3::Scope::ramp);
                QTest::qWait(100);
                quillmar::testing::save(view.grabWindow(), QStringLiteral("panels-tempo-ramp-%1-%2").arg(
                    QString::fromLatin1(skin), english ? QStringLiteral("en") : QStringLiteral("zh")));
            }
        }
    }
}

// Every button of the panel is shown whole at the sizes the dock gives it, in both languages and scopes.
TEST(TempoView, EveryButtonFitsTheDocksSizes) {
    for (bool english : {false, true}) {
        quillmar::testing::English language(english);
        // The dock's panel at the default window, at the standard arrangement's narrower widths and in the
        // landscape arrangement.
        for (auto [w, h] : std::vector<std::pair<int, int>>{{1352, 385}, {1042, 300}, {972, 262}, {900, 204}}) {
            desk::testing::FakeDeskServices3 fakes;
            desk::Desk3 desk(placed(), fakes.services());
            desk.seek(9);
            quillmar::testing::DeskSheet<TempoPanel3> sheet(
                QStringLiteral(QUILLMAR_PANELS_QML "/PanelSheet.qml"), desk,
                {{QStringLiteral("view"), QStringLiteral("TempoPanel3")}, {QStringLiteral("viewWidth"), w},
                 {QStringLiteral("viewHeight"), h}});
            // The host's area is the measure: a control must lie wholly inside it.
            auto* host = sheet.view.rootObject()->findChild<QQuickItem*>(QStringLiteral("host"));
            ASSERT_NE(host, nullptr);
            QQuickItem* item = sheet.hosted();
            ASSERT_NE(item, nullptr);
            TempoPanel3* state = sheet.state;
            ASSERT_NE(state, nullptr);
            for (auto scope : {Tempo3::Scope::bar, Tempo3::Scope::ramp}) {
                state->setScope(scope);
                QTest::qWait(60);
                std::vector<const char*> names{"tempo.constant", "tempo.apply", "tempo.scope.ramp", "tempo.next"};
                // Some buttons belong to one scope only, so the list follows the scope; a name
                // missing from the view would end the test at the null check.
                if (scope == Tempo3::Scope::bar) names.insert(names.end(), {"tempo.append", "tempo.removeLast", "tempo.preset.6"});
                else names.push_back("tempo.toEnd");
                for (const char* name : names) {
                    auto* control = quillmar::testing::itemNamed(item, QString::fromLatin1(name));
                    ASSERT_NE(control, nullptr) << name;
                    // An empty result means nothing is cut off; otherwise the text appears in the
                    // failure.
                    EXPECT_EQ(quillmar::testing::clipped(control, host), "")
                        << name << " at " << w << "×" << h << (english ? " en" : " zh");
                }
            }
            // One picture, at the tightest size, is kept for the eye.
            if (w == 900 && english)
                quillmar::testing::save(sheet.view.grabWindow(), QStringLiteral("panels-tempo-fit-%1").arg(w));
        }
    }
}

}  // namespace
}  // namespace quillmar::panels
