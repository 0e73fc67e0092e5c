#include <gtest/gtest.h>

#include <QDir>
#include <QPainter>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include "Fixture.h"
#include "editors/LaneBookState3.h"
#include "editors/LaneInk3.h"
#include "frame/MotionTable3.h"
#include "support/DeskSheet.h"
#include "support/Fits.h"
#include "support/Looks.h"
#include "support/Screens.h"
#include "support/Patience.h"

namespace quillmar::editors {
namespace {

using namespace testing;

// Four tracks over eight bars: a piano, a soloed drum, a muted one and an audio track with a clip.
document::Opus arrangement() {
    document::Opus opus = project(0, {tone(60, 0, 1), tone(72, 2, 0.5), tone(64, 9, 2), tone(67, 20, 4)},
                                  std::vector<document::Bar3>(8));
    auto bars = *opus.bars;
    bars[0].label = "Intro";
    bars[4].label = "Chorus";
    bars[4].bpm = 120;
    bars[4].endBPM = 140;
    opus.bars.set(bars);
    auto parts = *opus.parts;
    for (int i = 1; i < 4; ++i) {
        document::Part3 p = parts.front();
        p.id = Uuid::make();
        p.instrument = i == 3 ? 4 : 5 + i;
        p.name = i == 3 ? "Vocal" : cn()[static_cast<std::size_t>(p.instrument)];
        std::vector<document::Tone3> notes;
        for (int k = 0; k < 24; ++k) notes.push_back(tone(40 + (k * 7) % 30, k * 1.25, 0.75, 60 + k));
        p.notes.set(i == 3 ? std::vector<document::Tone3>{} : notes);
        p.solo = i == 1;
        p.mute = i == 2;
        parts.push_back(p);
    }
    opus.parts.set(parts);
    return opus;
}

struct Shown : quillmar::testing::DeskSheet<LaneBookState3> {
    Shown(desk::Desk3& desk, const char* skin, int width = 980)
        : DeskSheet(QStringLiteral(QUILLMAR_EDITORS_QML "/LaneBookSheet.qml"), desk,
                    {{QStringLiteral("skin"), QString::fromLatin1(skin)}, {QStringLiteral("viewWidth"), width}}) {}
};

TEST(LaneBookView, HeadersMuteAndSoloAsOneStepEachAndLanesRepaintOnlyOnTheirKey) {
    frame::StudioLanguage::shared().setEnglish(false);
    desk::testing::FakeDeskServices3 fakes;
    desk::Desk3 desk(arrangement(), fakes.services());
    Shown shown(desk, "classic");
    ASSERT_NE(shown.state, nullptr);
    auto* state = shown.state;
    EXPECT_EQ(state->rows().size(), 4);
    EXPECT_EQ(state->barCount(), 8);

    const auto undos = [&] { return desk.session().commands().ledger.past.size(); };
    const auto before = undos();
    state->toggleMute(0);
    EXPECT_TRUE(desk.session().current().score.parts->front().mute);
    EXPECT_EQ(undos(), before + 1);
    state->toggleMute(0);
    EXPECT_FALSE(desk.session().current().score.parts->front().mute);
    EXPECT_EQ(undos(), before + 2);
    state->toggleSolo(2);
    EXPECT_TRUE((*desk.session().current().score.parts)[2].solo);
    EXPECT_EQ(undos(), before + 3);
    // A track index that is gone changes nothing.
    state->toggleMute(9);
    EXPECT_EQ(undos(), before + 3);

    // Selecting and seeking within the page repaint nothing and rebuild no rows on a seek: each count is read
    // after a frame drawn once the step is done.
    ASSERT_TRUE(shown.drawn());
    const auto draws = LaneInk3::draws();
    const auto builds = state->builds();
    desk.seek(1.5);
    ASSERT_TRUE(shown.drawn());
    EXPECT_EQ(state->builds(), builds);
    state->select(1);
    ASSERT_TRUE(shown.drawn());
    EXPECT_EQ(desk.index(), 1);
    EXPECT_EQ(undos(), before + 3);
    EXPECT_EQ(LaneInk3::draws(), draws);
    // One edit repaints every lane once.
    state->toggleMute(3);
    ASSERT_TRUE(shown.drawn());
    EXPECT_EQ(LaneInk3::draws(), draws + 4);

    // Jumping: a bad bar does nothing; a good one seeks to its start.
    EXPECT_FALSE(state->jump(QStringLiteral("abc")));
    EXPECT_TRUE(state->jump(QStringLiteral("\u30007\u3000")));
    EXPECT_EQ(desk.cursor(), 24.0);
    EXPECT_EQ(state->bar(), 6);
}

// The lanes show what is heard: a soloed track dims every other lane, a muted one dims its own, and mute
// wins over solo.
TEST(LaneBookView, LanesThatAreNotHeardAreDimmed) {
    desk::testing::FakeDeskServices3 fakes;
    desk::Desk3 desk(arrangement(), fakes.services());  // track 1 soloed, track 2 muted
    Shown shown(desk, "classic");
    ASSERT_NE(shown.state, nullptr);
    const auto dimmed = [&](int track) {
        QQuickItem* lane = quillmar::testing::itemNamed(shown.hosted(), QStringLiteral("lanes.lane.%1").arg(track));
        EXPECT_NE(lane, nullptr) << track;
        return lane && lane->opacity() < 0.5;
    };
    const auto shows = [&](std::vector<bool> expected) {
        const auto now = [&] {
            std::vector<bool> out;
            for (int t = 0; t < 4; ++t) out.push_back(dimmed(t));
            return out;
        };
        EXPECT_TRUE(QTest::qWaitFor([&] { return now() == expected; }, quillmar::testing::patience));
        return now();
    };
    EXPECT_EQ(shows({true, false, true, true}), (std::vector<bool>{true, false, true, true}));
    shown.state->toggleSolo(1);  // no solo left: only the muted lane is dim
    EXPECT_EQ(shows({false, false, true, false}), (std::vector<bool>{false, false, true, false}));
    shown.state->toggleSolo(2);  // soloed but muted: still not heard, and every other lane dims
    EXPECT_EQ(shows({true, true, true, true}), (std::vector<bool>{true, true, true, true}));
}

// 96 tracks, 512 bars and 100,000 notes: the desk takes the project, the overview lists every row,
// offers no zoom beyond 64, and every lane of a full page draws only what lies on it.
TEST(LaneBookView, AProjectAtItsLimitsListsEveryTrackAndDrawsEveryLane) {
    document::Opus opus;
    opus.bars.set(std::vector<document::Bar3>(512, document::Bar3{4, 4, 160, 160, {}, {}}));
    std::vector<document::Part3> parts;
    const std::size_t tracks = 96;
    const std::size_t total = 100'000;
    for (std::size_t t = 0; t < tracks; ++t) {
        document::Part3 p = opus.parts->front();
        p.id = Uuid::make();
        p.name = "T" + std::to_string(t);
        std::vector<document::Tone3> notes;
        const std::size_t count = total / tracks + (t < total % tracks ? 1 : 0);
        for (std::size_t k = 0; k < count; ++k)
            notes.push_back(tone(36 + static_cast<std::int64_t>((k * 5 + t) % 48), static_cast<double>(k) * 2047.0 / count, 0.5));
        p.notes.set(std::move(notes));
        parts.push_back(std::move(p));
    }
    opus.parts.set(std::move(parts));
    desk::testing::FakeDeskServices3 fakes;
    desk::Desk3 desk(std::move(opus), fakes.services());
    const auto& score = desk.session().current().score;
    ASSERT_EQ(score.parts->size(), tracks);
    std::size_t notes = 0;
    for (const auto& p : *score.parts) notes += p.notes->size();
    ASSERT_EQ(notes, total);

    LaneBookState3 state;
    state.setDeskObject(&desk);
    state.setWidth(980);
    state.setZoom(64);
    EXPECT_EQ(state.rows().size(), static_cast<int>(tracks));
    EXPECT_EQ(state.barCount(), 512);
    EXPECT_FALSE(state.canZoomIn());
    EXPECT_TRUE(state.canZoomOut());
    desk.seek(511 * 4 + 1);
    EXPECT_EQ(state.barsPerPage(), 8);
    EXPECT_EQ(state.pageStart(), 512 - 8);

    // Every lane of the last page draws, and a track index outside the project gives nothing to draw.
    QImage picture(800, 39, QImage::Format_ARGB32_Premultiplied);
    for (int t = 0; t < static_cast<int>(tracks); ++t) {
        const auto d = LaneDraw3::of(score, t, state.pageStart(), state.barsPerPage(), QSizeF(800, 39),
                                     frame::StudioSkin::classic, false);
        ASSERT_TRUE(d);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        LaneDraw3::draw(painter, *d);
    }
    EXPECT_FALSE(LaneDraw3::of(score, static_cast<int>(tracks), 0, 24, QSizeF(800, 39), frame::StudioSkin::classic, false));
    EXPECT_FALSE(LaneDraw3::of(score, -1, 0, 24, QSizeF(800, 39), frame::StudioSkin::classic, false));
}

// A skin chosen while the overview is shown reaches all of it: the ruler's bars and tempo line, the track
// numbers and colour bars, the headers and the lanes look as in an overview opened in that skin.
TEST(LaneBookView, ASkinChosenWhileShownRepaintsTheRulerAndTheTrackNumbers) {
    frame::MotionTable3::shared()->setReduced(true);
    for (bool english : {false, true}) {
        frame::StudioLanguage::shared().setEnglish(english);
        desk::testing::FakeDeskServices3 fakes;
        desk::Desk3 desk(arrangement(), fakes.services());
        desk.seek(6);
        const std::pair<const char*, const char*> changes[] = {
            {"classic", "sky"}, {"sky", "celadon"}, {"candy", "mint"}, {"rose", "candyBlue"}};
        for (auto [from, to] : changes) {
            Shown switched(desk, from);
            ASSERT_NE(switched.state, nullptr);
            switched.view.rootObject()->setProperty("skin", QString::fromLatin1(to));
            QTest::qWait(300);
            const QImage after = switched.view.grabWindow();
            Shown fresh(desk, to);
            const QImage expected = fresh.view.grabWindow();
            const double share = quillmar::testing::changedShare(after, expected);
            EXPECT_LT(share, 0.001) << from << " → " << to;
            if (share >= 0.001) {
                quillmar::testing::save(after, QStringLiteral("lanes-switched-%1-%2").arg(from, to));
                quillmar::testing::save(expected, QStringLiteral("lanes-fresh-%1").arg(to));
            }
        }
    }
    frame::StudioLanguage::shared().setEnglish(false);
    frame::MotionTable3::shared()->setReduced(false);
}

// Each language shows only its own texts, also after a switch while the overview is shown: the texts are
// those of an overview opened in the new language.
TEST(LaneBookView, EachLanguageShowsItsOwnTextsAlsoAfterASwitch) {
    using quillmar::testing::foreignTexts;
    using quillmar::testing::utf8;
    using quillmar::testing::visibleTexts;
    desk::testing::FakeDeskServices3 fakes;
    desk::Desk3 desk(arrangement(), fakes.services());
    for (bool english : {false, true}) {
        frame::StudioLanguage::shared().setEnglish(!english);
        Shown switched(desk, "classic");
        ASSERT_NE(switched.state, nullptr);
        frame::StudioLanguage::shared().setEnglish(english);
        QTest::qWait(200);
        const QStringList after = visibleTexts(switched.view.rootObject());
        // The tracks' own names are the project's data.
        EXPECT_EQ(utf8(foreignTexts(after, english, {QStringLiteral("Lead"), QStringLiteral("Vocal")})), std::vector<std::string>())
            << (english ? "English" : "Chinese");
        Shown fresh(desk, "classic");
        EXPECT_EQ(utf8(quillmar::testing::missing(visibleTexts(fresh.view.rootObject()), after)), std::vector<std::string>());
    }
    frame::StudioLanguage::shared().setEnglish(false);
}

TEST(LaneBookView, Screens) {
    QDir folder(QStringLiteral(QUILLMAR_SCREENS));
    ASSERT_TRUE(folder.mkpath(QStringLiteral(".")));
    for (const char* skin : {"classic", "candy", "sky"}) {
        for (bool english : {false, true}) {
            frame::StudioLanguage::shared().setEnglish(english);
            desk::testing::FakeDeskServices3 fakes;
            desk::Desk3 desk(arrangement(), fakes.services());
            desk.seek(6);
            for (int width : {980, 520}) {
                Shown shown(desk, skin, width);
                ASSERT_NE(shown.state, nullptr);
                const QString name = QStringLiteral("panels-lanes%1-%2-%3.png")
                                         .arg(width < 600 ? QStringLiteral("-narrow") : QString(),
                                              QString::fromLatin1(skin),
                                              english ? QStringLiteral("en") : QStringLiteral("zh"));
                EXPECT_TRUE(shown.view.grabWindow().save(folder.filePath(name)));
            }
        }
    }
    frame::StudioLanguage::shared().setEnglish(false);
}

}  // namespace
}  // namespace quillmar::editors
