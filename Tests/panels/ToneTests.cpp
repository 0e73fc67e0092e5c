/*
 * Checks edits to the sound of a project's first track: tone values, piano voice, sample layers,
 * guitar rig and rig cues. Tone3Rules is tested on bare values, then TonePanel3 on a desk, then
 * the QML view in each layout. An edit goes from the panel to the desk, becomes one undo step and
 * is read back from the current score. Import settings, sheets and import requests live on the
 * desk and must leave both the score and the undo ledger alone.
 */
#include <gtest/gtest.h>

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include "core/GuitarRig.h"
#include "desk/Desk3.h"
#include "desk/fake/FakeDeskServices3.h"
#include "document/StudioAction3.h"
#include "engine/Library3.h"
#include "panels/TonePanel3.h"
#include "support/Screens.h"

namespace quillmar::panels {
namespace {

using document::Opus;
using document::Part3;
using document::RigCue3;
using document::StudioAction3;

// Fakes, desk and panel are declared in the order in which each needs the one before, and they are
// destroyed in reverse.
struct Panel {
    desk::testing::FakeDeskServices3 fakes;
    desk::Desk3 desk;
    TonePanel3 panel{&desk};
    explicit Panel(Opus opus = Opus{}) : desk(std::move(opus), fakes.services()) {}
    const Opus& score() const { return desk.session().current().score; }
    // Reads the first track without a check, so the project must have one; the test without tracks
    // reads its own desk instead.
    const Part3& part() const { return (*score().parts)[0]; }
    std::size_t undos() const { return desk.session().commands().ledger.past.size(); }
    // The kind of the last recorded step, named by comparing the projects on each side of it.
    StudioAction3 lastStep() {
        // Both projects are copied, since score() refers to whatever is current. The undo must be
        // followed by the redo, or the caller would go on with the older project. At least one
        // step must have been recorded.
        const Opus after = score();
        desk.history(false);
        const Opus before = score();
        desk.history(true);
        return document::identify(before, after);
    }
};

// An empty name is a real case, not a gap: the title then falls back to the instrument's name.
Opus withInstrument(std::int64_t instrument, std::string name = "") {
    Opus opus;
    auto& part = opus.parts.edit()[0];
    part.instrument = instrument;
    part.name = std::move(name);
    return opus;
}

TEST(Tone3Rules, BadgesCueRowsAndTitles) {
    // English uses the singular for 1 only, so 0 takes the plural; the Chinese form is the same
    // for every count.
    EXPECT_EQ(Tone3Rules::layers(0, true), "0 layers");
    EXPECT_EQ(Tone3Rules::layers(1, true), "1 layer");
    EXPECT_EQ(Tone3Rules::layers(2, true), "2 layers");
    EXPECT_EQ(Tone3Rules::layers(0, false), "0 层");
    EXPECT_EQ(Tone3Rules::layers(1, false), "1 层");
    EXPECT_EQ(Tone3Rules::cueLabel(2, 3, true), "Beat 2.00 · 3 pedals");
    // As a double, 2.005 is stored slightly below that value, so two decimals give 2.00 and not
    // 2.01.
    EXPECT_EQ(Tone3Rules::cueLabel(2.005, 1, false), "2.00 拍 · 1 个效果器");
    // An empty name gives the instrument's name in the current language.
    EXPECT_EQ(Tone3Rules::partName("", 0, false), quillmar::cn()[0]);
    EXPECT_EQ(Tone3Rules::partName("", 7, true), quillmar::en()[7]);
    EXPECT_EQ(Tone3Rules::partName("My lead", 7, true), "My lead");

    Part3 part;
    // 2.000004 is near enough to 2 to count as the same place: writing at 2 replaces that cue,
    // moves it to exactly 2.0 and leaves three cues.
    part.rigCues.set({RigCue3{1, {}}, RigCue3{2.000004, {}}, RigCue3{3, {}}});
    part.rig = GuitarRig::presets()[1].rig;
    Tone3Rules::writeRig(part, 2);
    ASSERT_EQ(part.rigCues->size(), 3u);
    EXPECT_EQ((*part.rigCues)[1].beat, 2.0);
    EXPECT_EQ((*part.rigCues)[1].rig, part.rig);
    // Nothing is near 2.5, so a cue is inserted, between 2 and 3 to keep the beat order.
    Tone3Rules::writeRig(part, 2.5);
    EXPECT_EQ((*part.rigCues)[2].beat, 2.5);
    // Removing is stricter than writing: a beat 1e-7 away would be replaced by a write, but it is
    // not found here.
    Tone3Rules::removeCue(part, 2.5000001);
    EXPECT_EQ(part.rigCues->size(), 4u);
    Tone3Rules::removeCue(part, 2.5);
    EXPECT_EQ(part.rigCues->size(), 3u);
}

TEST(TonePanel3, LayoutsAndTheShownPage) {
    // Built without a desk: these answers rest on their arguments alone.
    TonePanel3 panel;
    struct Case {
        double width;
        const char* layout;
    };
    for (const Case c : {Case{599.9, "single"}, Case{600, "split"}, Case{867.9, "split"}, Case{868, "expanded"}})
        EXPECT_EQ(panel.layout(c.width), QString::fromLatin1(c.layout)) << c.width;
    EXPECT_TRUE(panel.compact(217.9));
    EXPECT_FALSE(panel.compact(218));
    EXPECT_EQ(panel.shown(QStringLiteral("split"), QStringLiteral("performance")), QStringLiteral("samples"));
    EXPECT_EQ(panel.shown(QStringLiteral("split"), QStringLiteral("scenes")), QStringLiteral("scenes"));
    EXPECT_EQ(panel.shown(QStringLiteral("single"), QStringLiteral("performance")), QStringLiteral("performance"));
    EXPECT_EQ(panel.shown(QStringLiteral("single"), QStringLiteral("scenes")), QStringLiteral("scenes"));
}

TEST(TonePanel3, EachCommitIsOneStepOfItsKindAndTouchesOnlyItsOwnFields) {
    Panel p(withInstrument(7));
    const auto start = p.undos();
    // The first argument is an index into the track's four tone values; the other three stay in
    // place.
    p.panel.setTone(1, 0.9);
    EXPECT_EQ(p.part().tone[1], 0.9);
    EXPECT_EQ(p.part().tone.size(), 4u);
    EXPECT_EQ(p.undos(), start + 1);
    EXPECT_EQ(p.lastStep(), StudioAction3::tone);

    // The piano voice counts as a tone step too, not as a kind of its own.
    p.panel.setVoice(4);
    EXPECT_EQ(p.part().piano, PianoVoice::felt);
    EXPECT_EQ(p.lastStep(), StudioAction3::tone);

    // Instrument 7 has recorded samples; the default piano track, tested further down, has none.
    ASSERT_TRUE(p.panel.recorded());
    p.panel.loadRecorded();
    EXPECT_EQ(*p.part().zones, engine::Library3::guzheng());
    EXPECT_EQ(p.panel.layers(), QString::fromStdString(Tone3Rules::layers(engine::Library3::guzheng().size(), false)));
    EXPECT_TRUE(p.panel.bank());
    // Recorded samples keeps the sample; Reset bank clears both.
    {
        // The sample is put in through the desk, as a changed copy of the whole track.
        Part3 with = p.part();
        with.sample = Bytes(std::string("RIFF"));
        p.desk.apply(with);
    }
    p.panel.loadRecorded();
    EXPECT_TRUE(p.part().sample.has_value());
    p.panel.resetBank();
    EXPECT_TRUE(p.part().zones->empty());
    EXPECT_FALSE(p.part().sample.has_value());
    EXPECT_FALSE(p.panel.bank());
    EXPECT_EQ(p.lastStep(), StudioAction3::tone);
    // Disabled without layers and sample: nothing is recorded.
    const auto before = p.undos();
    p.panel.resetBank();
    EXPECT_EQ(p.undos(), before);

    p.panel.choosePreset(2);
    EXPECT_EQ(p.part().rig, GuitarRig::presets()[2].rig);
    EXPECT_EQ(p.lastStep(), StudioAction3::rig);
    p.desk.seek(2);
    p.panel.writeRig();
    ASSERT_EQ(p.part().rigCues->size(), 1u);
    EXPECT_EQ(p.lastStep(), StudioAction3::rig);
    EXPECT_EQ(p.panel.cues()[0].toMap()[QStringLiteral("label")].toString(),
              QString::fromStdString(Tone3Rules::cueLabel(2, GuitarRig::presets()[2].rig.pedals.size(), false)));
    // Pressing a cue seeks and loads its rig.
    p.panel.choosePreset(0);
    p.desk.seek(0);
    p.panel.pressCue(2);
    EXPECT_EQ(p.desk.cursor(), 2.0);
    EXPECT_EQ(p.part().rig, GuitarRig::presets()[2].rig);
    p.panel.removeCue(2);
    EXPECT_TRUE(p.part().rigCues->empty());
    // Undo restores the track step by step.
    p.desk.history(false);
    EXPECT_EQ(p.part().rigCues->size(), 1u);
}

TEST(TonePanel3, DeskValuesSheetsAndImportsRecordNothing) {
    Panel p;
    const auto start = p.undos();
    const Opus was = p.score();
    p.panel.setRoot(61);
    EXPECT_EQ(p.desk.assetRoot(), 61);
    EXPECT_EQ(p.panel.rootName(), QString::fromStdString(quillmar::pitch(61)));
    p.panel.setRoot(60);
    EXPECT_EQ(p.panel.rootName(), QStringLiteral("C4"));
    // 0 is raised to 1, the lowest velocity the desk keeps.
    p.panel.setVelocity(0);
    EXPECT_EQ(p.desk.assetVelocity(), 1);
    p.panel.addLayer();
    EXPECT_EQ(p.desk.kind, "zone");
    EXPECT_TRUE(p.desk.importing());
    p.desk.setImporting(false);
    p.panel.audioUnits();
    EXPECT_EQ(p.desk.sheetValue(), QString::fromStdString(std::string(desk::raw(desk::Sheet3::insert))));
    // Clears the sheet, so that the next check cannot pass on the value left by the one before.
    p.desk.setSheet(std::nullopt);
    p.panel.pedalGraph();
    EXPECT_EQ(p.desk.sheetValue(), QString::fromStdString(std::string(desk::raw(desk::Sheet3::rig))));
    EXPECT_EQ(p.undos(), start);
    EXPECT_EQ(p.score(), was);
    // A piano track shows no recorded samples; its title is the instrument's name while unnamed.
    EXPECT_FALSE(p.panel.recorded());
    p.panel.setEnglish(true);
    EXPECT_EQ(p.panel.layers(), QStringLiteral("0 layers"));
}

TEST(TonePanel3, ARefusalOrAProjectWithoutTracksChangesNothing) {
    Panel p;
    const Opus was = p.score();
    p.panel.setTone(0, 1.7);  // outside 0 … 1: validation refuses
    EXPECT_EQ(p.score(), was);
    EXPECT_FALSE(p.desk.errorValue().isEmpty());

    Opus empty;
    empty.parts.set({});
    desk::testing::FakeDeskServices3 fakes;
    desk::Desk3 desk(std::move(empty), fakes.services());
    TonePanel3 panel(&desk);
    EXPECT_FALSE(panel.hasTrack());
    // With no tracks there is no first track to index, so each of these calls must return before
    // it touches one.
    panel.setTone(0, 0.5);
    panel.writeRig();
    panel.loadRecorded();
    EXPECT_TRUE(desk.session().current().score.parts->empty());
    EXPECT_TRUE(panel.tone().isEmpty());
}

TEST(ToneView, ScreensInEveryLayout) {
    struct Size {
        const char* name;
        int width;
        int height;
    };
    for (const char* skin : {"classic", "candy", "sky"}) {
        for (bool english : {false, true}) {
            // The widths fall into the three layouts: 940 is expanded, 720 split and 520 single.
            // Only the last height, 200, is under the compact limit of 218.
            for (const Size size : {Size{"", 940, 260}, Size{"-split", 720, 260}, Size{"-single", 520, 200}}) {
                quillmar::testing::English language(english);
                desk::testing::FakeDeskServices3 fakes;
                Opus opus = withInstrument(0);
                opus.parts.edit()[0].rigCues.set({RigCue3{4, GuitarRig::presets()[1].rig}});
                desk::Desk3 desk(std::move(opus), fakes.services());
                QQuickView view;
                view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
                view.setResizeMode(QQuickView::SizeViewToRootObject);
                view.setInitialProperties({{QStringLiteral("skin"), QString::fromLatin1(skin)},
                                           {QStringLiteral("view"), QStringLiteral("TonePanel3")},
                                           {QStringLiteral("viewWidth"), size.width},
                                           {QStringLiteral("viewHeight"), size.height},
                                           {QStringLiteral("desk"), QVariant::fromValue<QObject*>(&desk)}});
                view.setSource(QUrl::fromLocalFile(QStringLiteral(QUILLMAR_PANELS_QML "/PanelSheet.qml")));
                for (const auto& error : view.errors()) ADD_FAILURE() << error.toString().toStdString();
                view.show();
                QTest::qWait(200);
                auto* host = view.rootObject()->findChild<QQuickItem*>(QStringLiteral("host"));
                ASSERT_NE(host, nullptr);
                auto* item = host->property("item").value<QQuickItem*>();
                ASSERT_NE(item, nullptr);
                EXPECT_EQ(item->property("compact").toBool(), size.height < 218);
                auto* state = item->property("state").value<TonePanel3*>();
                ASSERT_NE(state, nullptr);
                EXPECT_TRUE(state->hasTrack());
                if (std::string(size.name) == "-split") {
                    EXPECT_EQ(item->property("shownPage").toString(), QStringLiteral("samples"));
                }
                // A size's name brings its own leading dash, so the widest one, with an empty
                // name, gives "panels-tone-classic-en" without a double dash.
                quillmar::testing::save(view.grabWindow(), QStringLiteral("panels-tone%1-%2-%3").arg(
                    QString::fromLatin1(size.name), QString::fromLatin1(skin), english ? QStringLiteral("en") : QStringLiteral("zh")));
            }
        }
    }
}

}  // namespace
}  // namespace quillmar::panels
