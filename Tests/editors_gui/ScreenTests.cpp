/*
 * Loads the editors' views into a QML scene on a real desk and works them through their canvases,
 * keys and properties. Each test passes the view's name and the desk to `EditorSheet.qml`, acts,
 * lets the scene settle, then compares the shown state and, for edits, the desk's session. The
 * scene gets the desk as a plain pointer, so the desk is created first and outlives it. Two
 * builders supply the projects: one with automation curves, one with a synthesised recording.
 * Several tests also save a picture of the scene.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QQuickItem>

#include <cmath>
#include <random>
#include <set>

#include "core/Lang.h"
#include "desk/Desk3.h"
#include "editors/EditorCanvases.h"
#include "frame/StudioLanguage.h"
#include "frame_gui/Scene.h"
#include "transcription/Support.h"
#include "support/Screens.h"

namespace quillmar::editors {
namespace {

using document::Clip3;
using document::Knot3;
using document::Opus;
using document::Part3;
using quillmar::testing::Scene;

// Each name serves both as the scene's `skin` property and as the end of the picture's file name.
const QString skins[] = {QStringLiteral("classic"), QStringLiteral("candy"), QStringLiteral("sky")};

using quillmar::testing::colours;
using quillmar::testing::English;
using quillmar::testing::save;

Opus curves() {
    Opus opus;
    opus.bars = std::vector<document::Bar3>(8, document::Bar3{4, 4, 110, 110, {}, {}});
    Part3& p = opus.parts.edit()[0];
    // The points mix smooth, hold and linear segments, so each kind gets drawn. The automation
    // test taps the volume point at beat 6 and the pan point at beat 8, so its numbers have to
    // follow any change here.
    p.curves.edit()["volume"] = {{0, 0.4, "smooth"}, {6, 1.2, "hold"}, {12, 0.7, "linear"},
                                 {18, 0.2, "smooth"}, {26, 1.0, "linear"}};
    p.curves.edit()["pan"] = {{0, -0.8, "smooth"}, {8, 0.9, "smooth"}, {16, -0.4, "hold"}, {24, 0.5, "linear"}};
    opus.parts.edit()[0].name = "Piano";
    return opus;
}

TEST(EditorScreens, Automation) {
    for (bool english : {false, true}) {
        // Set before the scene is built and kept until this round of screens is done.
        English language(english);
        for (const QString& skin : skins) {
            for (int lane : {0, 1}) {
                auto desk = desk::Desk3::exercise(curves().checked());
                desk->seek(9.5);
                Scene scene(QStringLiteral("EditorSheet.qml"),
                            {{QStringLiteral("skin"), skin},
                             {QStringLiteral("view"), QStringLiteral("Automation3")},
                             {QStringLiteral("desk"), QVariant::fromValue<QObject*>(desk.get())}});
                auto* plot = scene.find<AutomationCanvas3>("automation.plot");
                ASSERT_NE(plot, nullptr);
                plot->setLane(lane);
                // A tap selects the point at beat 6 (volume) or 8 (pan) with no step.
                const AutomationPlot3 p = plot->plot();
                const double beat = lane == 0 ? 6 : 8;
                const double value = lane == 0 ? 1.2 : 0.9;
                // The plot turns beat and value into canvas positions, so the tap hits the point
                // at any size of the view. Pressing and releasing without a move selects it and
                // leaves its value alone.
                plot->press(p.px(beat), p.py(value));
                plot->release();
                ASSERT_TRUE(plot->hasSelection());
                scene.settle(120);
                auto* readout = scene.find("automation.readout");
                ASSERT_NE(readout, nullptr);
                // Bars and beats count from 1: beat 6 in 4/4 is the third beat of bar 2, and beat
                // 8 opens bar 3. A volume of 1.2 reads as 120%, a pan of 0.9 as R90.
                EXPECT_EQ(readout->property("text").toString().toStdString(),
                          lane == 0 ? "2·3.00  120%" : "3·1.00  R90");
                const QImage image = scene.grab();
                // A blank or flat picture has few colours, so this catches a view that loaded but
                // did not paint.
                EXPECT_GT(colours(image), 30);
                save(image, QStringLiteral("automation-") + (lane == 0 ? "volume-" : "pan-") + (english ? "en-" : "zh-") +
                                skin);
            }
        }
    }
}

// A drawn stroke through the real view is one undo step.
TEST(EditorScreens, AutomationStrokeThroughTheView) {
    auto desk = desk::Desk3::exercise(curves().checked());
    Scene scene(QStringLiteral("EditorSheet.qml"),
                {{QStringLiteral("skin"), QStringLiteral("classic")},
                 {QStringLiteral("view"), QStringLiteral("Automation3")},
                 {QStringLiteral("desk"), QVariant::fromValue<QObject*>(desk.get())}});
    auto* plot = scene.find<AutomationCanvas3>("automation.plot");
    ASSERT_NE(plot, nullptr);
    // Lane 2 writes the "sendA" curve, which the project does not have yet; that is why the undo
    // below has to remove the whole entry.
    plot->setLane(2);
    plot->setDrawing(true);
    const AutomationPlot3 p = plot->plot();
    plot->press(p.x + 10, p.y + 10);
    // The pointer goes right by 2 at each move, 398 in all, while its height climbs to 117 and
    // falls back every 40 moves.
    for (int i = 0; i < 200; ++i) plot->move(p.x + 10 + i * 2, p.y + 10 + (i % 40) * 3);
    plot->release();
    const auto& lanes = *desk->session().current().score.parts->at(0).curves;
    ASSERT_TRUE(lanes.contains("sendA"));
    // The bound is 135 points for the 201 positions fed in, so the stroke has to be thinned to
    // about one point in three units of width.
    EXPECT_LE(lanes.at("sendA").size(), 400u / 3 + 2);
    EXPECT_EQ(plot->count(), static_cast<int>(lanes.at("sendA").size()));
    // One undo takes the whole stroke away, not just its last move.
    desk->history(false);
    EXPECT_FALSE(desk->session().current().score.parts->at(0).curves->contains("sendA"));
}

// The editors' own dialogs open and close without a warning, in both languages.
TEST(EditorScreens, TheEditorsDialogsOpenAndClose) {
    const struct {
        const char* view;
        const char* dialog;
    } cases[] = {{"Automation3", "automation.confirmClear"}, {"NoteEdit3", "noteAlert"}};
    for (bool english : {false, true}) {
        English language(english);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.view);
            auto desk = desk::Desk3::exercise(curves().checked());
            Scene scene(QStringLiteral("EditorSheet.qml"),
                        {{QStringLiteral("view"), QString::fromLatin1(c.view)},
                         {QStringLiteral("desk"), QVariant::fromValue<QObject*>(desk.get())}});
            // Searched as a plain QObject, so it is found whatever type the dialog has.
            auto* dialog = scene.root()->findChild<QObject*>(QString::fromLatin1(c.dialog));
            ASSERT_NE(dialog, nullptr);
            QMetaObject::invokeMethod(dialog, "open");
            scene.settle(150);
            EXPECT_TRUE(dialog->property("visible").toBool());
            QMetaObject::invokeMethod(dialog, "close");
            // Waits for the dialog to be gone rather than checking at once, so a closing
            // transition may run to its end.
            EXPECT_TRUE(quillmar::testing::settleUntil([&] { return !dialog->property("visible").toBool(); }));
        }
    }
}

// The bar edits sheet nudges its bars with the studio's stepper keys, dimmed at either end of the range,
// while each label says the number.
TEST(EditorScreens, TheBarEditsSheetStepsWithTheStudiosKeys) {
    English language(true);
    auto desk = desk::Desk3::exercise(curves().checked());
    Scene scene(QStringLiteral("EditorSheet.qml"),
                {{QStringLiteral("view"), QStringLiteral("NoteEdit3")},
                 {QStringLiteral("desk"), QVariant::fromValue<QObject*>(desk.get())}});
    // The model behind the view is reached through its `state` property. Its method is then called
    // by name, so a rename would show up only when the test runs.
    auto* editor = scene.find("NoteEdit3")->property("state").value<QObject*>();
    ASSERT_NE(editor, nullptr);
    QMetaObject::invokeMethod(editor, "openBarEdits");
    scene.settle(150);
    QQuickItem* down = scene.shown(QStringLiteral("bar.first.down"));
    QQuickItem* up = scene.shown(QStringLiteral("bar.first.up"));
    ASSERT_TRUE(down && up) << "no stepper keys on the sheet";
    auto* sheet = editor->property("sheet").value<QObject*>();
    ASSERT_NE(sheet, nullptr);
    for (QQuickItem* key : {down, up})
        EXPECT_GE(key->metaObject()->indexOfMethod("pose()"), 0) << "a stock button, not the studio's press style";
    // Bars count from zero here, so 0 is the first bar and the down key has nowhere to go.
    EXPECT_EQ(sheet->property("first").toInt(), 0);
    EXPECT_FALSE(down->isEnabled()) << "the first bar is the least";
    scene.click(up);
    EXPECT_EQ(sheet->property("first").toInt(), 1);
    EXPECT_TRUE(down->isEnabled());
    scene.click(down);
    EXPECT_EQ(sheet->property("first").toInt(), 0);
    // The count runs to the last bar and no further.
    QQuickItem* more = scene.shown(QStringLiteral("bar.count.up"));
    ASSERT_NE(more, nullptr);
    // The limit of 10 clicks ends the loop even if the key never dims, and is more than the
    // project's 8 bars need.
    for (int i = 0; i < 10 && more->isEnabled(); ++i) scene.click(more);
    EXPECT_EQ(sheet->property("count").toInt(), 8);
    EXPECT_FALSE(more->isEnabled());
}

// An audio track at 120 BPM with two clips of one 6 s recording: the first from beat 4 to 16, the
// second from beat 18 to 24.
Opus takes() {
    Opus opus;
    opus.bars = std::vector<document::Bar3>(8, document::Bar3{4, 4, 120, 120, {}, {}});
    // The fixed seed gives the same noise, and so the same waveform, on each run.
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0, 0.08f);
    std::vector<float> samples(44100 * 6);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = static_cast<double>(i) / 44100;
        // Swings between 0.25 and 0.85, so the picture shows loud and quiet stretches.
        const double swell = 0.25 + 0.6 * std::pow(std::sin(t * 1.3), 2);
        samples[i] = static_cast<float>(swell * std::sin(2 * M_PI * 220 * t)) + noise(random);
    }
    Part3 voice;
    voice.id = Uuid::make();
    voice.name = "Voice";
    voice.instrument = 4;
    Clip3 a;
    a.id = Uuid::make();
    a.name = "Take";
    // A real WAV, because here the view reads its peaks from the clip's audio and no fake reader
    // stands between.
    a.audio = transcription::testing::wav({samples}, 44100);
    a.start = 4;
    a.duration = 6;
    a.fadeIn = 0.8;
    a.fadeOut = 1.5;
    // A copy keeps the audio and the fades. It needs an id of its own, since clips are told apart
    // by id.
    Clip3 b = a;
    b.id = Uuid::make();
    b.name = "Take 2";
    b.start = 18;
    // Seconds 1 to 4 of the recording, well inside its 6 s.
    b.offset = 1;
    b.duration = 3;
    // Switched off, so that the pictures show a muted clip beside a sounding one.
    b.enabled = false;
    voice.clips.set({a, b});
    opus.parts.edit().push_back(voice);
    return opus;
}

TEST(EditorScreens, ClipEditor) {
    for (bool english : {false, true}) {
        English language(english);
        for (const QString& skin : skins) {
            const Opus opus = takes().checked();
            auto desk = desk::Desk3::exercise(opus);
            // The audio track is the second one; index 0 is the project's first track.
            desk->setFocus(opus.parts->at(1).id);
            desk->seek(8);
            Scene scene(QStringLiteral("EditorSheet.qml"),
                        {{QStringLiteral("skin"), skin},
                         {QStringLiteral("view"), QStringLiteral("WaveEdit3")},
                         {QStringLiteral("desk"), QVariant::fromValue<QObject*>(desk.get())}});
            auto* wave = scene.find<WaveCanvas3>("clip.waveform");
            ASSERT_NE(wave, nullptr);
            // The recording is read in the background; without the wait the picture could be taken
            // before there is a waveform.
            ASSERT_TRUE(quillmar::testing::settleUntil([&] { return wave->model()->peaks(); }));
            wave->select(0.45, 0.7);
            wave->tool(QStringLiteral("copy"));
            scene.settle(150);
            auto* info = scene.find("clip.info");
            ASSERT_NE(info, nullptr);
            // 0.45 and 0.7 of the 6 s clip are 2.7 s and 4.2 s.
            EXPECT_EQ(info->property("text").toString().toStdString(),
                      english ? "2.700 – 4.200 s  ·  Selection 1.500 s" : "2.700 – 4.200 s  ·  已选 1.500 s");
            auto* chip = scene.find("clip.chip.0");
            ASSERT_NE(chip, nullptr);
            EXPECT_EQ(chip->property("text").toString().toStdString(), english ? "1 · Take  4.000 beats" : "1 · Take  4.000 拍");
            const QImage image = scene.grab();
            EXPECT_GT(colours(image), 30);
            save(image, QStringLiteral("clip-editor-") + (english ? "en-" : "zh-") + skin);
        }
    }
}

// "Transcribe" on a selected passage shows the audio-to-notes sheet inside the clip editor, sized by the
// panel it holds.
TEST(EditorScreens, ClipEditorOpensTheTranscriptionSheet) {
    for (bool english : {false, true}) {
        English language(english);
        const Opus opus = takes().checked();
        auto desk = desk::Desk3::exercise(opus);
        desk->setFocus(opus.parts->at(1).id);
        Scene scene(QStringLiteral("EditorSheet.qml"),
                    {{QStringLiteral("skin"), QStringLiteral("sky")},
                     {QStringLiteral("view"), QStringLiteral("WaveEdit3")},
                     {QStringLiteral("desk"), QVariant::fromValue<QObject*>(desk.get())}},
                    QSize(1100, 760));
        auto* wave = scene.find<WaveCanvas3>("clip.waveform");
        ASSERT_NE(wave, nullptr);
        ASSERT_TRUE(quillmar::testing::settleUntil([&] { return wave->model()->peaks(); }));
        // Without a passage it explains why in the alert, which its OK closes.
        wave->select(0.3, 0.3);
        wave->tool(QStringLiteral("transcribe"));
        scene.settle(150);
        EXPECT_EQ(wave->scorePanel(), nullptr);
        auto* alert = scene.root()->findChild<QObject*>(QStringLiteral("clip.alert"));
        ASSERT_NE(alert, nullptr);
        EXPECT_TRUE(alert->property("visible").toBool());
        // Closing goes through the model: once its error is cleared, the alert has to hide by
        // itself.
        wave->clearError();
        scene.settle(150);
        EXPECT_FALSE(alert->property("visible").toBool());

        // 0.4 of 6 s is 2.4 s, far above the 80 ms that transcribing asks for.
        wave->select(0.2, 0.6);
        wave->tool(QStringLiteral("transcribe"));
        scene.settle(300);
        ASSERT_NE(wave->scorePanel(), nullptr);
        auto* panel = scene.find("AudioScorePanel3");
        ASSERT_NE(panel, nullptr);
        EXPECT_TRUE(panel->isVisible());
        // The sheet takes the panel's own size: a stretched or squeezed panel would differ from
        // its implicit size.
        EXPECT_EQ(panel->width(), panel->implicitWidth());
        EXPECT_EQ(panel->height(), panel->implicitHeight());
        save(scene.grab(), QStringLiteral("clip-editor-transcribe-") + (english ? "en" : "zh"));
        // Closing has to drop the panel itself, not only hide the sheet.
        wave->closeTranscription();
        scene.settle(150);
        EXPECT_EQ(wave->scorePanel(), nullptr);
    }
}

TEST(EditorScreens, EmptyAudioTrack) {
    Opus opus = takes();
    // The track stays and keeps its focus, but without clips the view has to show its label for
    // the empty state.
    opus.parts.edit()[1].clips.set({});
    auto desk = desk::Desk3::exercise(opus.checked());
    desk->setFocus(opus.parts->at(1).id);
    English language(true);
    Scene scene(QStringLiteral("EditorSheet.qml"),
                {{QStringLiteral("skin"), QStringLiteral("sky")},
                 {QStringLiteral("view"), QStringLiteral("WaveEdit3")},
                 {QStringLiteral("desk"), QVariant::fromValue<QObject*>(desk.get())}});
    auto* label = scene.find("clip.empty");
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->isVisible());
    save(scene.grab(), QStringLiteral("clip-editor-empty-en-sky"));
}

}  // namespace
}  // namespace quillmar::editors
