// Audio to notes through the view, as the audio clip editor shows it: the sheet reaches its finished state
// with the notes of a sung line, and once idle nothing animates or draws.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickView>

#include "desk/Desk3.h"
#include "desk/fake/FakeDeskServices3.h"
#include "frame_gui/Scene.h"
#include "support/Screens.h"
#include "transcription/AudioScorePanel3.h"
#include "transcription/Support.h"
#include "transcription/TranscriptionViews.h"

namespace quillmar::transcription {
namespace {

using quillmar::testing::English;
using quillmar::testing::Scene;

void collect(QQuickItem* item, std::vector<QQuickItem*>& out) {
    out.push_back(item);
    for (QQuickItem* child : item->childItems()) collect(child, out);
}

// Every item of the window, popups included (they live on the window's overlay).
std::vector<QQuickItem*> everything(QQuickView& view) {
    std::vector<QQuickItem*> all;
    collect(view.contentItem(), all);
    return all;
}

// Spinners still turning anywhere in the window.
int turning(QQuickView& view) {
    int n = 0;
    for (QQuickItem* item : everything(view))
        if (item->inherits("QQuickBusyIndicator") && item->property("running").toBool()) ++n;
    return n;
}

// Frames the window draws in `ms` with nothing happening.
int framesWhileIdle(QQuickView& view, int ms) {
    int frames = 0;
    const auto c = QObject::connect(&view, &QQuickWindow::frameSwapped, [&] { ++frames; });
    QTest::qWait(ms);
    QObject::disconnect(c);
    return frames;
}

// Whether the window draws `n` more frames with nothing else happening, however slowly a busy machine draws.
bool framesCome(QQuickView& view, int n) {
    int frames = 0;
    const auto c = QObject::connect(&view, &QQuickWindow::frameSwapped, [&] { ++frames; });
    const bool came = quillmar::testing::settleUntil([&] { return frames >= n; });
    QObject::disconnect(c);
    return came;
}

QQuickItem* visibleItem(QQuickView& view, const char* name) {
    for (QQuickItem* item : everything(view))
        if (item->objectName() == QLatin1String(name) && item->isVisible()) return item;
    return nullptr;
}

TEST(TranscriptionRun, ClipSheetFinishesWithTheNotesAndThenRestsEvenWhenItsViewIsMadeAgain) {
    registerViews();
    English language(true);
    quillmar::testing::TempFolder folder;
    desk::testing::FakeDeskServices3 fakes;
    testing::Recording recording(testing::sungLine(folder), 2.5);
    recording.clip.name = "sung.wav";
    recording.opus.parts.edit()[1].clips.set({recording.clip});
    desk::Desk3 desk(recording.opus.checked(), fakes.services());
    desk.setFocus(recording.audioTrack);

    AudioScorePanel3 panel(desk, AudioSelection3(desk, recording.clip, 0, 2.5));
    Scene scene(QStringLiteral("ClipSheet.qml"), {{QStringLiteral("panel"), QVariant::fromValue<QObject*>(&panel)}});
    // The host takes its view away and makes it again while the notes are being found.
    scene.root()->setProperty("shown", false);
    scene.settle(10);
    scene.root()->setProperty("shown", true);
    ASSERT_TRUE(quillmar::testing::settleUntil([&] { return !panel.loading(); })) << "the sheet never finishes";
    scene.settle(300);  // the sheet's own transitions end

    QQuickItem* count = visibleItem(scene.view(), "transcribe.count");
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->property("text").toString().toStdString(), "5 notes · 2.50 s");
    QQuickItem* position = visibleItem(scene.view(), "transcribe.position");
    ASSERT_NE(position, nullptr);
    EXPECT_EQ(position->property("text").toString().toStdString(), "1 / 5");
    QQuickItem* accept = visibleItem(scene.view(), "transcribe.accept");
    ASSERT_NE(accept, nullptr);
    EXPECT_TRUE(accept->isEnabled());
    EXPECT_EQ(visibleItem(scene.view(), "transcribe.detecting"), nullptr);
    quillmar::testing::save(scene.grab(), QStringLiteral("transcription-run-finished"));

    EXPECT_EQ(turning(scene.view()), 0);
    EXPECT_LE(framesWhileIdle(scene.view(), 600), 1) << "the window keeps drawing with nothing to show";
}

// While the notes are being found the spinner turns; it is the only thing that does, and it stops with
// the detection when the sheet is cancelled.
TEST(TranscriptionRun, SpinnerTurnsOnlyWhileDetecting) {
    registerViews();
    desk::testing::FakeDeskServices3 fakes;
    testing::Recording recording(testing::wav({testing::tone(440, 4, 12000)}, 12000), 4);
    recording.opus.parts.edit()[1].clips.set({recording.clip});
    desk::Desk3 desk(recording.opus.checked(), fakes.services());
    desk.setFocus(recording.audioTrack);

    std::promise<void> release;
    AudioScorePanel3::Services held;
    held.detect = [f = release.get_future().share()](const AudioSelection3&, std::stop_token) {
        f.wait();
        return std::vector<Event>{};
    };
    AudioScorePanel3 panel(desk, AudioSelection3(desk, recording.clip, 0, 4), held);
    Scene scene(QStringLiteral("ClipSheet.qml"), {{QStringLiteral("panel"), QVariant::fromValue<QObject*>(&panel)}});
    scene.settle(100);
    EXPECT_TRUE(panel.loading());
    EXPECT_EQ(turning(scene.view()), 1);
    EXPECT_TRUE(framesCome(scene.view(), 4)) << "a turning spinner draws";

    panel.cancel();
    scene.root()->setProperty("shown", false);
    release.set_value();
    scene.settle(300);
    EXPECT_EQ(turning(scene.view()), 0);
    EXPECT_LE(framesWhileIdle(scene.view(), 600), 1);
}

}  // namespace
}  // namespace quillmar::transcription
