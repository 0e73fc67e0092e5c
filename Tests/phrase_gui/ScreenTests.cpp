/*
 * Photographs the phrase sheet in four states, for two languages and three skins, 24 images in
 * all. Each round builds its own desk, panel and scene over a fake transport, a manual clock and
 * silent audio, then leads the panel from setup through count-in and recording to review. After
 * moving the clock in mid-pass, the test emits the panel's tick itself before it looks at the
 * sheet.
 */
#include <gtest/gtest.h>

#include <QQuickItem>

#include "core/Lang.h"
#include "desk/Desk3.h"
#include "desk/fake/FakeDeskServices3.h"
#include "frame_gui/Scene.h"
#include "phrase/PhrasePanel3.h"
#include "phrase/PhraseViews.h"
#include "phrase/PhraseFakes.h"
#include "platform/midi/fake/FakeMIDI3.h"
#include "support/Screens.h"
#include "support/Patience.h"

namespace quillmar::phrase {
namespace {

using namespace std::chrono_literals;
using quillmar::testing::colours;
using quillmar::testing::English;
using quillmar::testing::save;
using quillmar::testing::Scene;

const QString skins[] = {QStringLiteral("classic"), QStringLiteral("candy"), QStringLiteral("rose")};

document::Opus project() {
    document::Opus o;
    document::Bar3 bar;
    bar.bpm = bar.endBPM = 120;
    o.bars.set(std::vector<document::Bar3>(8, bar));
    return o.checked();
}

TEST(PhraseScreens, SetupCountInRecordingAndReview) {
    registerPhraseViews();
    for (bool english : {false, true}) {
        English language(english);
        const QString lang = english ? QStringLiteral("en-") : QStringLiteral("zh-");
        for (const QString& skin : skins) {
            desk::testing::FakeDeskServices3 fakes;
            desk::Desk3 desk(project(), fakes.services());
            auto clock = std::make_shared<testing::ManualClock>();
            auto log = std::make_shared<testing::FakeTransport::Log>();
            PhraseServices3 s;
            s.makePlayer = [log] { return std::make_shared<testing::FakeTransport>(log); };
            s.clock = clock;
            s.renderer = [](const document::Opus&, const PhraseTiming3& t, bool countIn, std::stop_token) {
                auto b = std::make_shared<platform::ScheduledAudio>();
                b->planes.assign(2, std::vector<float>(std::size_t(t.frames() + (countIn ? t.countFrames() : 0))));
                return PhraseBuffer(b);
            };
            s.midi = std::make_shared<platform::FakeMIDI3>();
            PhrasePanel3 panel(desk, PhraseSelection3(desk), s);
            // Built after the panel and so destroyed before it, because the scene is given the
            // panel as a plain pointer.
            Scene scene(QStringLiteral("PhraseSheet.qml"),
                        {{QStringLiteral("skin"), skin}, {QStringLiteral("panel"), QVariant::fromValue<QObject*>(&panel)}});
            scene.settle(200);
            const auto shot = [&](const char* name) {
                scene.settle(150);
                const QImage image = scene.grab();
                // A blank or nearly blank picture fails here; the saved image itself is not
                // compared with anything.
                EXPECT_GT(colours(image), 8) << name;
                save(image, QStringLiteral("phrase-") + lang + skin + QStringLiteral("-") + QString::fromLatin1(name));
            };
            shot("setup");

            panel.record();
            ASSERT_TRUE(QTest::qWaitFor([&] { return log->plays == 1; }, quillmar::testing::patience));
            log->ready(clock->now(), nullptr);
            // A beat at 120 BPM lasts 0.5 s, so 0.7 s lies in the second of the four count-in
            // beats and the display has gone from 4 to 3.
            clock->advance(700ms);
            emit panel.ticked();
            auto* status = scene.find("phrase.status");
            ASSERT_NE(status, nullptr);
            EXPECT_EQ(status->property("text").toString(), english ? QStringLiteral("Count · 3") : QStringLiteral("预备 · 3"));
            shot("countin");

            // Now 2.7 s from the start, 0.7 s past the count-in, so the key press falls inside the
            // recording.
            clock->advance(2s);
            auto* keys = scene.find("phrase.keys");
            ASSERT_NE(keys, nullptr);
            const QPointF at = keys->mapToScene(QPointF(keys->width() * 0.3, keys->height() * 0.85));
            QTest::mousePress(&scene.view(), Qt::LeftButton, {}, at.toPoint());
            emit panel.ticked();
            EXPECT_FALSE(panel.session().pressed().empty());
            shot("recording");
            // Released after the picture is taken, so that the key is still held in it.
            QTest::mouseRelease(&scene.view(), Qt::LeftButton, {}, at.toPoint());

            // 10.7 s from the start, past the 10 s that the pass lasts, so the finish counts as
            // complete and the panel turns to review.
            clock->advance(8s);
            log->finished();
            ASSERT_EQ(panel.view(), QStringLiteral("review"));
            shot("review");
            panel.disappear();
        }
    }
}

}  // namespace
}  // namespace quillmar::phrase
