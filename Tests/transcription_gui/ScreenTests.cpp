/*
 * Draws the review panel and the stage panel offscreen in both languages and both skins, checks
 * their texts and saves a picture of each combination. The notes are fixed beforehand, through a
 * replaced detection or set on the studio, so texts and pictures do not depend on what a detector
 * hears. Each scene is built, left to settle, queried by object name and then grabbed.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QQuickItem>

#include <set>

#include "core/Lang.h"
#include "desk/Desk3.h"
#include "desk/fake/FakeDeskServices3.h"
#include "frame/StudioLanguage.h"
#include "frame_gui/Scene.h"
#include "stage/StageFixture.h"
#include "transcription/AudioScorePanel3.h"
#include "transcription/Support.h"
#include "support/Screens.h"

namespace quillmar::transcription {
namespace {

using quillmar::testing::Scene;
using testing::note;

const QString skins[] = {QStringLiteral("classic"), QStringLiteral("sky")};  // dark, light

using quillmar::testing::colours;
using quillmar::testing::English;
using quillmar::testing::save;


TEST(TranscriptionScreens, ReviewPanel) {
    desk::testing::FakeDeskServices3 fakes;
    testing::Recording recording(testing::wav({testing::tone(440, 8, 12000)}, 12000), 8);
    recording.clip.name = "Erhu take · verse";
    // The renamed clip is a separate copy, so it is written back into the opus before the desk is
    // made from it.
    recording.opus.parts.edit()[1].clips.set({recording.clip});
    desk::Desk3 desk(recording.opus.checked(), fakes.services());
    desk.setFocus(recording.audioTrack);
    const std::vector<Event> notes{note(0.3, 0.55, 62, 0.95), note(0.9, 0.4, 64, 0.8), note(1.4, 0.9, 66, 0.97),
                                   note(2.4, 0.35, 69, 0.9),  note(2.8, 0.5, 67, 0.76), note(3.4, 1.2, 66, 0.93),
                                   note(4.8, 0.6, 64, 0.88),  note(5.5, 1.3, 62, 0.99)};
    for (bool english : {false, true}) {
        English language(english);
        for (const QString& skin : skins) {
            AudioScorePanel3::Services services;
            // Captures by reference, so notes must outlive each panel.
            services.detect = [&](const AudioSelection3&, std::stop_token) { return notes; };
            // The selection runs from 0.5 to 7.5 s, which the count shows as 7.00 s.
            AudioScorePanel3 panel(desk, AudioSelection3(desk, recording.clip, 0.5, 7.5), services);
            // The scene gets a bare pointer to the panel. Declared after it, the scene is
            // destroyed first.
            Scene scene(QStringLiteral("PanelSheet.qml"),
                        {{QStringLiteral("skin"), skin}, {QStringLiteral("panel"), QVariant::fromValue<QObject*>(&panel)}});
            // The notes must have landed before next and raise have anything to act on.
            ASSERT_TRUE(quillmar::testing::settleUntil([&] { return !panel.loading(); }));
            panel.next();
            panel.next();
            panel.raise();
            scene.settle(200);
            auto* count = scene.find("transcribe.count");
            ASSERT_NE(count, nullptr);
            EXPECT_EQ(count->property("text").toString().toStdString(),
                      english ? "8 notes · 7.00 s" : "8 个音符 · 7.00 秒");
            auto* accept = scene.find("transcribe.accept");
            ASSERT_NE(accept, nullptr);
            EXPECT_TRUE(accept->isEnabled());
            const QImage image = scene.grab();
            // A floor, not an exact count: it catches a blank or nearly empty picture without
            // tying the test to exact rendering.
            EXPECT_GT(colours(image), 30);
            save(image, QStringLiteral("transcription-review-") + (english ? "en-" : "zh-") + skin);
        }
    }
}

struct TranscribeScreens : stage::testing::StageTest {};

TEST_F(TranscribeScreens, StagePanel) {
    auto studio = make();
    studio->setSong(song());
    studio->setInput(Bytes(stage::testing::toneWave(4410)));
    studio->setOffset(1.5);
    std::vector<Note> analysis(12);
    for (std::size_t i = 0; i < analysis.size(); ++i) {
        analysis[i].n = 60 + static_cast<int>(i);
        // Twelve notes start on steps 0, 2 and so on up to 22.
        analysis[i].s = static_cast<std::int64_t>(i) * 2;
    }
    for (bool english : {false, true}) {
        // The stage panel takes its language from the studio, where the review panel above follows
        // the English guard.
        studio->setEnMode(english);
        for (const QString& skin : skins) {
            studio->setAnalysis(analysis);  // the panel empties it when it goes
            Scene scene(QStringLiteral("TranscribeSheet.qml"),
                        {{QStringLiteral("skin"), skin},
                         {QStringLiteral("studio"), QVariant::fromValue<QObject*>(studio.get())}});
            scene.settle(200);
            auto* result = scene.find("transcribe.result");
            ASSERT_NE(result, nullptr);
            // No bar was chosen, so the result starts at bar 0, shown as 1.
            EXPECT_EQ(result->property("text").toString().toStdString(),
                      english ? "12   notes · bar 1" : "12   个音符 · 起始小节 1");
            const QImage image = scene.grab();
            EXPECT_GT(colours(image), 20);
            save(image, QStringLiteral("transcription-stage-") + (english ? "en-" : "zh-") + skin);
        }
    }
}

}  // namespace
}  // namespace quillmar::transcription
