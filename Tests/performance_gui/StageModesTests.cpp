/*
 * Drives the desk's scene through the stage's modes and sheets and checks what it then shows: the
 * track's instrument, the Edit roll, the tone page or the score editor. The tests set up the
 * studio, let the scene settle, find items by name and trigger them, then compare the items with
 * the studio's state. Meanwhile a message handler collects warnings about bad bindings and script
 * errors, and tear-down turns them into failures, so a test can fail although its own checks hold.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest/QTest>

#include <mutex>
#include <string>
#include <vector>

#include "core/Catalogue.h"
#include "frame_gui/Scene.h"
#include "instruments/InstrumentViews3.h"
#include "scripts/ScoreDrafts.h"
#include "support/Screens.h"
#include "support/StageDeskTest.h"

namespace quillmar::performance {
namespace {

using quillmar::testing::Scene;

// The messages of the kinds a host's wrong inputs leave, collected while a test runs; every other message
// goes on to the handler before.
class HostWarnings {
public:
    // A message handler is a plain function and carries no object, so the collected lines and the
    // handler before live in statics. Only one collector may exist at a time: a second would clear
    // the first one's lines and save record as its own predecessor, and a forwarded message would
    // then call record without end.
    HostWarnings() {
        std::lock_guard lock(mutex());
        lines().clear();
        previous() = qInstallMessageHandler(record);
    }
    ~HostWarnings() { qInstallMessageHandler(previous()); }
    // Empties the list as it reads it, under the lock, so a second call returns only what arrived
    // since.
    std::vector<std::string> take() {
        std::lock_guard lock(mutex());
        return std::exchange(lines(), {});
    }

private:
    // Runs on whichever thread logs the message, hence the lock around the shared lines. A
    // critical message is kept whatever its text. The return after the first match stores a
    // message once, even if it contains several of the kinds, and keeps it from the handler
    // before.
    static void record(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        for (const char* kind : {"Cannot assign to non-existent property", "Binding loop", "ReferenceError", "TypeError",
                                 "Unable to assign"})
            if (text.contains(QLatin1String(kind)) || type == QtCriticalMsg) {
                std::lock_guard lock(mutex());
                lines().push_back(text.toStdString());
                return;
            }
        if (previous()) previous()(type, context, text);
    }
    // Built on first use, like the two statics below, so the handler does not depend on the order
    // in which globals are set up.
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static std::vector<std::string>& lines() {
        static std::vector<std::string> l;
        return l;
    }
    static QtMessageHandler& previous() {
        static QtMessageHandler p = nullptr;
        return p;
    }
};

class StageModes : public quillmar::testing::StageDeskTest {
public:
    // Built with the fixture, before SetUp runs, so messages logged while the scene is being made
    // are collected as well.
    HostWarnings warnings;

    void TearDown() override {
        // Read before the base tears down, so messages from that tear-down are not reported.
        // ADD_FAILURE does not return, so each line is listed and the base still gets its turn.
        for (const auto& line : warnings.take()) ADD_FAILURE() << "warning: " << line;
        StageDeskTest::TearDown();
    }

    // A mode button of the desk, pressed as a person presses it.
    static void choose(Scene& scene, int mode) {
        auto* button = scene.find<QQuickItem>(("stage.mode." + std::to_string(mode)).c_str());
        ASSERT_NE(button, nullptr);
        // A failed ASSERT leaves this helper only, not the test that called it, so callers check
        // the outcome themselves.
        ASSERT_TRUE(button->isVisible());
        // Emits the signal by name with no pointer event behind it. A hidden button would answer
        // too, which is why visibility is checked first.
        QMetaObject::invokeMethod(button, "clicked");
        scene.settle(150);
    }
    // Returns what the named layer holds in its "item" property. Null stands alike for a layer
    // that is absent, hidden or holding nothing.
    static QQuickItem* shown(Scene& scene, const char* layer) {
        auto* host = Scene::search(scene.root(), QString::fromLatin1(layer));
        return host && host->isVisible() ? host->property("item").value<QQuickItem*>() : nullptr;
    }
};

// Each track keeps its own surface and the interface's language after a visit to the Edit roll.
TEST_F(StageModes, ReturningFromEditKeepsTheTracksSurfaceAndLanguage) {
    struct Case {
        std::int64_t track;
        bool strings;
        const char* kind;
    } cases[] = {{0, false, "keys"}, {1, false, "neck"}, {3, false, "drums"},
                 {4, false, "voice"}, {6, true, "board"}, {7, true, "board"}};
    for (const bool english : {true, false}) {
        language(english);
        studio->setFull(false);
        // One scene serves all the tracks of a language, so a surface left over from one track
        // would show in the next case.
        auto scene = show();
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.kind) + " track " + std::to_string(c.track) + (english ? " en" : " zh"));
            studio->setStrings(c.strings);
            studio->select(c.track, 0);
            scene->settle();
            choose(*scene, 1);
            ASSERT_EQ(studio->mode(), 1);
            choose(*scene, 0);
            ASSERT_EQ(studio->mode(), 0);
            auto* instrument = shown(*scene, "stageLayer");
            ASSERT_NE(instrument, nullptr);
            EXPECT_EQ(instrument->property("studio").value<QObject*>(), studio.get());
            auto* model = instrument->property("model").value<instrument::InstrumentModel3*>();
            ASSERT_NE(model, nullptr);
            EXPECT_EQ(model->track(), c.track);
            EXPECT_EQ(model->kind(), QString::fromLatin1(c.kind));
            const auto& names = english ? en() : cn();
            // The track number indexes the catalogue's names directly: track 3 expects names[3] of
            // the chosen language.
            EXPECT_EQ(model->instrumentName().toStdString(), names[std::size_t(c.track)]);
            if (c.track == 3)
                quillmar::testing::save(scene->grab(), QStringLiteral("desk-after-edit-drums-%1").arg(english ? "en" : "zh"));
        }
    }
}

// The Edit roll opens on the selected track and bar at once, over the stage's song.
TEST_F(StageModes, TheEditRollShowsTheSelectedTrackOnFirstOpen) {
    language(true);
    studio->setFull(false);
    // Bars count from zero here and from one in the roll: bar 2 is expected to read "3 / n", with
    // n the number of chords in the song.
    studio->select(3, 2);
    auto scene = show();
    choose(*scene, 1);
    auto* roll = Scene::search(scene->root(), QStringLiteral("ClassicRoll"));
    ASSERT_NE(roll, nullptr);
    EXPECT_EQ(roll->property("studio").value<QObject*>(), studio.get());
    auto* model = roll->property("roll").value<QObject*>();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->property("track").toInt(), 3);
    const auto bars = studio->song().chords.size();
    ASSERT_GT(bars, 2u);
    EXPECT_EQ(model->property("position").toString(), QStringLiteral("3 / %1").arg(bars));
    // The label is read as well as the model, since a right model does not prove that the text
    // follows it.
    auto* readout = scene->find<QQuickItem>("roll.position");
    ASSERT_NE(readout, nullptr);
    EXPECT_EQ(readout->property("text").toString(), QStringLiteral("3 / %1").arg(bars));
    quillmar::testing::save(scene->grab(), QStringLiteral("desk-edit-roll-drums-en"));
    // The instrument goes while the roll shows, and the roll goes when the stage plays again.
    EXPECT_EQ(shown(*scene, "stageLayer"), nullptr);
    choose(*scene, 0);
    // The roll must be missing from the tree, whereas the stage layer above may stay there hidden.
    EXPECT_EQ(Scene::search(scene->root(), QStringLiteral("ClassicRoll")), nullptr);
    EXPECT_NE(shown(*scene, "stageLayer"), nullptr);
}

// The song panel's tone page is the stage's own dials: they read and reset the selected track's tones.
TEST_F(StageModes, TheTonePageShowsTheStagesDials) {
    for (const bool english : {true, false}) {
        SCOPED_TRACE(english ? "en" : "zh");
        language(english);
        Song tuned = song();
        // Four different values, so a dial tied to the wrong tone shows a wrong number.
        tuned.tones[3] = {0.1, 0.2, 0.3, 0.4};
        studio->setSong(tuned);
        studio->select(3, 0);
        auto scene = show();
        studio->setSheet("tone");
        scene->settle(200);
        auto* panel = Scene::search(scene->root(), QStringLiteral("ClassicPanel"));
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(Scene::search(panel, QStringLiteral("Dials")), nullptr) << "a placeholder stands for the dials";
        for (int i = 0; i < 4; ++i) {
            auto* value = Scene::search(panel, QStringLiteral("dialValue%1").arg(i));
            ASSERT_NE(value, nullptr) << i;
            EXPECT_TRUE(value->isVisible());
            // The dials show hundredths: 0.1 reads 10 at i = 0, and 0.4 reads 40 at i = 3.
            EXPECT_EQ(value->property("text").toString(), QString::number(10 * (i + 1))) << i;
        }
        quillmar::testing::save(scene->grab(), QStringLiteral("desk-tone-page-%1").arg(english ? "en" : "zh"));
        auto* reset = Scene::search(panel, QStringLiteral("dialsReset"));
        ASSERT_NE(reset, nullptr);
        // Counted just before the reset, so the song set above is left out. The reset changes four
        // tones but may add only one step to the history.
        const auto steps = studio->history().ledger.past.size();
        QMetaObject::invokeMethod(reset, "clicked");
        scene->settle();
        const auto& tones = studio->song().tones.at(3);
        EXPECT_EQ(std::vector<double>(tones.begin(), tones.end()),
                  std::vector<double>(Song::defaultTones.begin(), Song::defaultTones.end()));
        EXPECT_EQ(studio->history().ledger.past.size(), steps + 1);
        // The studio outlives this scene, so the sheet is closed before the next language opens a
        // new one.
        studio->setSheet("");
        scene->settle();
    }
}

// The score editor as the desk shows it, from the stage's "script" word.
class DeskScript : public StageModes {
public:
    // With a unit of 1/4 in 4/4 time each bar holds four notes, so the two bars give the eight
    // events expected after applying it.
    static constexpr const char* tune = "X:1\nT:Moonrise\nM:4/4\nL:1/4\nK:C\nCDEF|GABc|";

    void SetUp() override {
        StageModes::SetUp();
        language(true);
        // The drafts are shared beyond this fixture, so their state is kept here and put back in
        // TearDown, which runs even when an ASSERT ends the test early.
        savedAbc = scripts::ScoreDrafts::shared().abc();
        savedNotation = scripts::ScoreDrafts::shared().notation();
        scripts::ScoreDrafts::shared().setNotation(QString::fromLatin1(tune));
        scripts::ScoreDrafts::shared().setAbc(true);
        Song start = song();
        start.title = "Before";
        studio->setSong(start);
    }
    void TearDown() override {
        scripts::ScoreDrafts::shared().setNotation(savedNotation);
        scripts::ScoreDrafts::shared().setAbc(savedAbc);
        StageModes::TearDown();
    }

    std::unique_ptr<Scene> open() {
        auto scene = show();
        studio->setSheet("script");
        scene->settle(300);
        // ASSERT cannot be used in a function that returns a value, so a missing panel is recorded
        // here and the caller carries on.
        EXPECT_NE(Scene::search(scene->root(), QStringLiteral("ScriptPanel")), nullptr);
        return scene;
    }
    // Waits for the worker's answer to reach the stage.
    static bool until(const std::function<bool()>& done, int ms = quillmar::testing::patience) {
        // The wait between checks is qWait because it keeps the event loop turning; a plain sleep
        // would hold up answers queued for this thread.
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < ms) QTest::qWait(20);
        // Asked once more, so a condition met during the last wait still counts.
        return done();
    }

    bool savedAbc = false;
    QString savedNotation;
};

TEST_F(DeskScript, ApplyAndApplyAndPlayRunTheScriptOntoTheStageSong) {
    struct Case {
        const char* button;
        bool play;
    } cases[] = {{"scriptPanel.apply", false}, {"scriptPanel.play", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        // Set anew for each button, since the first one leaves the song titled "Moonrise" and the
        // title check would then prove nothing.
        Song start = song();
        start.title = "Before";
        studio->setSong(start);
        auto scene = open();
        auto* button = scene->find<QQuickItem>(c.button);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isEnabled());
        QMetaObject::invokeMethod(button, "clicked");
        // The closing sheet is the sign that the script has been applied, so the song is read only
        // after it.
        ASSERT_TRUE(until([&] { return studio->sheet().empty(); }));
        EXPECT_EQ(studio->song().title, "Moonrise");
        EXPECT_EQ(studio->song().events.size(), 8u);
        EXPECT_EQ(studio->running(), c.play);
        scene->settle();
        EXPECT_EQ(Scene::search(scene->root(), QStringLiteral("ScriptPanel")), nullptr);
        if (studio->running()) studio->stop(true, false);
    }
}

TEST_F(DeskScript, CancelCloseAndEscapeCloseItAndChangeNothing) {
    for (const char* way : {"scriptPanel.cancel", "scriptPanel.close", "escape"}) {
        SCOPED_TRACE(way);
        auto scene = open();
        if (std::string(way) == "escape") {
            // A person types into the editor first, then presses Escape.
            auto* editor = scene->find<QQuickItem>("scriptPanel.code");
            ASSERT_NE(editor, nullptr);
            // With the focus in the editor, the key sent to the window reaches the text item
            // first, and Escape has to close the panel from there.
            editor->forceActiveFocus();
            scene->settle();
            QTest::keyClick(scene->root()->window(), Qt::Key_Escape);
        } else {
            auto* button = scene->find<QQuickItem>(way);
            ASSERT_NE(button, nullptr);
            QMetaObject::invokeMethod(button, "clicked");
        }
        scene->settle(150);
        EXPECT_EQ(studio->sheet(), "");
        EXPECT_EQ(Scene::search(scene->root(), QStringLiteral("ScriptPanel")), nullptr);
        // The draft would have set the title "Moonrise", so "Before" shows that it was not
        // applied.
        EXPECT_EQ(studio->song().title, "Before");
        EXPECT_FALSE(studio->running());
    }
}

}  // namespace
}  // namespace quillmar::performance
