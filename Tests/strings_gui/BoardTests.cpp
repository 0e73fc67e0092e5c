/*
 * Checks the string boards at two levels. The first tests build the harp and zither layouts
 * straight from a size and a pitch list, then compare wires, zones and the rail with hand-worked
 * numbers. The BoardView tests load the QML board over a stage built by the fixture and drive it
 * through accessibility actions, mouse events and property changes, reading results back from the
 * stage's held notes and string motion. Zone order ties these together, since the same index picks
 * a zone, its button and the string to pluck. The stage has to outlive any scene showing it, and
 * the interface language is shared state that tests set and put back.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QDir>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "frame/StudioLanguage.h"
#include "frame_gui/Scene.h"
#include "stage/StageFixture.h"
#include "strings/ConcertHarp3.h"
#include "strings/Paint3.h"
#include "strings/PlaySurface.h"
#include "strings/StringBoardView3.h"
#include "strings/StringLayer3.h"
#include "strings/ZitherBoard3.h"

namespace quillmar::strings {
namespace {

using quillmar::testing::Scene;

// Skips the five black pitch classes. The six octaves from 24 to 95 give 42 naturals and 96, 98,
// 100, 101 and 103 give five more, so the list holds 47 pitches, lowest first.
std::vector<std::int64_t> harpNaturals() {
    std::vector<std::int64_t> out;
    for (std::int64_t p = 24; p <= 103; ++p) {
        const auto pc = p % 12;
        if (pc != 1 && pc != 3 && pc != 6 && pc != 8 && pc != 10) out.push_back(p);
    }
    return out;
}

// Keeps five pitch classes an octave. The four octaves from 38 to 85 give 20 pitches and 86 closes
// the list as the 21st, one for each string of the zither's default test board.
std::vector<std::int64_t> guzhengPentatonic() {
    std::vector<std::int64_t> out;
    for (std::int64_t p = 38; p <= 86; ++p) {
        const auto pc = p % 12;
        if (pc == 2 || pc == 4 || pc == 6 || pc == 9 || pc == 11) out.push_back(p);
    }
    return out;
}

TEST(Boards, TheHarpsFortySevenStrings) {
    const auto notes = harpNaturals();
    ASSERT_EQ(notes.size(), 47u);
    const ConcertHarp3 harp({1000, 440}, notes);
    ASSERT_EQ(harp.wires.size(), 47u);
    ASSERT_EQ(harp.zones.size(), 47u);
    // The strings spread evenly over 790 points from x 109, so string i stands at 109 + 790 · i /
    // 46 and the last lands on 899. At 1000 × 440 these are plain layout units with no scaling.
    EXPECT_NEAR(harp.wires[1].a.x() - harp.wires[0].a.x(), 790.0 / 46, 1e-9);
    EXPECT_NEAR(harp.wires[0].a.x(), 109, 1e-9);
    EXPECT_NEAR(harp.wires[46].a.x(), 899, 1e-9);
    EXPECT_NEAR(harp.wires[0].a.y(), 63, 1e-9);
    EXPECT_NEAR(harp.wires[0].b.y(), 358, 1e-9);
    EXPECT_NEAR(harp.wires[46].a.y(), 91, 1e-9);
    EXPECT_NEAR(harp.wires[46].b.y(), 169, 1e-9);
    int silver = 0;
    for (const auto& w : harp.wires) {
        const auto pc = w.note % 12;
        if (pc == 0) EXPECT_EQ(w.color, 0xFF5458u) << w.note;
        else if (pc == 5) EXPECT_EQ(w.color, 0x599EFFu) << w.note;
        else silver += w.color == 0xD4DCE3u;
    }
    EXPECT_EQ(silver, 10);  // the lowest 14 strings less their C and F strings
    // The cut is a fraction of the string index: 0.29 · 46 = 13.34, so indexes 0 to 13 pass. Those
    // 14 strings are two octaves from C, and dropping two Cs and two Fs leaves the 10 silver ones.
    int low = 0;
    for (std::size_t i = 0; i < 47; ++i) low += double(i) / 46 < 0.29;
    EXPECT_EQ(low, 14);
    // Neighbouring zones touch.
    EXPECT_NEAR(harp.zones[0].rect.right(), harp.zones[1].rect.left(), 1e-9);

    // One note stands in the middle with a zone of the whole span.
    const ConcertHarp3 one({500, 440}, {60});
    // 504 is the middle of 109 and 899, halved because the board is 500 wide instead of 1000. A
    // lone note has no index range to divide by, so it needs this case of its own.
    EXPECT_NEAR(one.wires[0].a.x(), 504 * 0.5, 1e-9);
    EXPECT_NEAR(one.zones[0].rect.width(), 790 * 0.5, 1e-9);
    // Smoothstep t²(3 − 2t) at t = 0.5 / 0.53 ≈ 0.943 gives S ≈ 0.991, so the string top is near
    // 124.4. The height is still 440, so y stays unscaled while x is halved: the axes scale
    // separately.
    const double S = std::pow(0.5 / 0.53, 2) * (3 - 2 * 0.5 / 0.53);
    EXPECT_NEAR(one.wires[0].a.y(), 63 + 62 * S, 1e-9);
    // Zero, negative, not-a-number and infinite sides each have to leave the board empty, even
    // though the pitch list is a full one.
    for (QSizeF bad : {QSizeF(0, 440), QSizeF(-5, 100), QSizeF(std::nan(""), 100), QSizeF(100, INFINITY)}) {
        EXPECT_TRUE(ConcertHarp3(bad, notes).wires.empty());
        EXPECT_TRUE(ZitherBoard3(bad, false, notes).zones.empty());
    }
    EXPECT_TRUE(ConcertHarp3({1000, 440}, {}).zones.empty());
}

TEST(Boards, TheRailPassesThroughEveryStringTop) {
    // The rail takes no size, so the harp is built at 1000 × 440, where string tops and rail share
    // the same units.
    const ConcertHarp3 harp({1000, 440}, harpNaturals());
    const QPainterPath rail = harpRail(0);
    // The cubic pieces have their control points at thirds, so x is linear in the curve parameter.
    for (const auto& w : harp.wires) {
        const double x = w.a.x();
        bool found = false;
        for (int i = 0; i + 3 < rail.elementCount(); ++i) {
            // Qt stores a cubic as one CurveToElement followed by two data elements, and its start
            // is whatever element came before. Testing element i + 1 therefore picks out p0, c1,
            // c2 and p1 as elements i to i + 3.
            if (rail.elementAt(i + 1).type != QPainterPath::CurveToElement) continue;
            const QPointF p0 = rail.elementAt(i), c1 = rail.elementAt(i + 1), c2 = rail.elementAt(i + 2),
                          p1 = rail.elementAt(i + 3);
            // A piece that runs from right to left fails this test for every x, so only the
            // left-to-right pieces are compared. A string standing exactly on a joint takes the
            // first piece that reaches it.
            if (x < p0.x() || x > p1.x()) continue;
            // Because x is linear in t, the parameter comes from a plain ratio and no cubic has to
            // be solved; y then follows from the Bernstein form.
            const double t = (x - p0.x()) / (p1.x() - p0.x());
            const double u = 1 - t;
            const double y = u * u * u * p0.y() + 3 * u * u * t * c1.y() + 3 * u * t * t * c2.y() + t * t * t * p1.y();
            EXPECT_NEAR(y, w.a.y(), 1e-9) << w.note;
            found = true;
            break;
        }
        // Without this check a string outside the rail's range would match no piece and pass
        // without any comparison.
        EXPECT_TRUE(found) << w.note;
    }
}

TEST(Boards, TheZithers) {
    const auto notes = guzhengPentatonic();
    ASSERT_EQ(notes.size(), 21u);
    const ZitherBoard3 zheng({1000, 500}, false, notes);
    // The body is the board inset by 13 on each side: 1000 − 26 = 974 and 500 − 26 = 474. The
    // left, right and spacing values below are fractions of these two lengths.
    EXPECT_EQ(zheng.body, QRectF(13, 13, 974, 474));
    EXPECT_NEAR(zheng.left, 13 + 0.064 * 974, 1e-9);
    EXPECT_NEAR(zheng.right, 987 - 0.127 * 974, 1e-9);
    EXPECT_NEAR(zheng.spacing, 474 * (1 - 0.118) / 21, 1e-9);
    const double span = zheng.right - zheng.left;
    // Wire starts are measured back from the right end in 114ths of the span. The span is about
    // 788, so the first string is about 622 long and the 21st about 107.
    EXPECT_NEAR(zheng.right - zheng.wires[0].a.x(), span * 90 / 114, 1e-9);
    EXPECT_NEAR(zheng.right - zheng.wires[20].a.x(), span * 15.5 / 114, 1e-9);
    EXPECT_EQ(zheng.zones.size(), 21u);
    EXPECT_EQ(zheng.zones[0].rect.width(), 1000);
    // Pitch class 9 is the one given its own colour; the other four classes share the second.
    for (const auto& w : zheng.wires) EXPECT_EQ(w.color, w.note % 12 == 9 ? 0x39CCB0u : 0xFFE4B8u);
    // Strings beyond the table keep its last length, so their bridges line up.
    std::vector<std::int64_t> many(25, 60);
    // Equal pitches are not merged: 25 entries make 25 wires. As the pitch is the same throughout,
    // only the index could move a bridge, and from index 20 on it no longer does.
    const ZitherBoard3 longer({1000, 500}, false, many);
    EXPECT_EQ(longer.wires[21].a.x(), longer.wires[24].a.x());
    EXPECT_EQ(longer.wires[21].a.x(), longer.wires[20].a.x());

    // With the second argument true the pitch list does not set the string count: 21 notes still
    // give 7 strings, each with four zones side by side, 28 in all.
    const ZitherBoard3 qin({1000, 400}, true, notes);
    ASSERT_EQ(qin.wires.size(), 7u);
    ASSERT_EQ(qin.zones.size(), 28u);
    EXPECT_EQ(qin.zones[0].rect.left(), 0);
    // Stopping a quarter of the string leaves three quarters sounding, a ratio of 4/3 or five
    // semitones, so open pitch 36 becomes 41. The fourth zone has stop 0 and plays 36 itself.
    EXPECT_EQ(qin.zones[0].n, 41);
    EXPECT_EQ(qin.zones[0].stop, 0.25);
    EXPECT_EQ(qin.zones[3].n, 36);
    EXPECT_EQ(qin.zones[3].stop, 0);
    EXPECT_EQ(qin.zones[3].rect.right(), 1000);
    EXPECT_NEAR(qin.zones[1].rect.left(), qin.left + (qin.right - qin.left) * 0.291666666666, 1e-6);
    EXPECT_NEAR(qin.zones[3].rect.left(), qin.left + (qin.right - qin.left) * 0.61, 1e-9);
    // This zither takes its strings from the list, so an empty list gives no zones, whereas the
    // guqin needs no pitches at all.
    EXPECT_EQ(ZitherBoard3({1000, 400}, false, {}).zones.size(), 0u);
}

TEST(Boards, BadSizesDrawNothing) {
    QImage image(200, 100, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // The copy shares its pixels with image until the first write detaches them, so it keeps the
    // blank state to compare with.
    const QImage before = image;
    QPainter p(&image);
    ConcertHarp3({0, 100}, harpNaturals()).draw(p, frame::StudioSkin::candy);
    ConcertHarp3({200, 100}, {}).draw(p, frame::StudioSkin::candy);
    ZitherBoard3({-1, 100}, true, {}).draw(p, frame::StudioSkin::candy);
    StrumBodyCanvas3::draw(p, 0, 100, false);
    // A wire of no length draws nothing either.
    drawWire(p, StringWire3{.a = {10, 10}, .b = {10, 10}, .width = 2}, std::nullopt, 5, 1);
    p.end();
    EXPECT_EQ(image, before);
}

// ---- The board view over the stage -----------------------------------------------------------------------

class BoardView : public stage::testing::StageTest {
public:
    std::unique_ptr<stage::Studio> studio;

    // Replaces the stage, which destroys the one before it. A scene still showing the old stage
    // must be gone by then; the tests manage this by keeping each scene local to its loop pass.
    void open(std::int64_t track) {
        studio = make();
        studio->setProducing(false);
        advance(*studio, 100'000);
        studio->select(track, 0);
    }

    // The scene receives the stage as a bare QObject pointer and does not own it. Pitches are cast
    // to qlonglong because QVariant has no constructor for long, which std::int64_t is on some
    // platforms.
    std::unique_ptr<Scene> show(std::vector<std::int64_t> pitches, QSize size = {1000, 440},
                                const QString& skin = QStringLiteral("candy")) {
        QVariantList list;
        for (auto p : pitches) list.push_back(qlonglong(p));
        auto scene = std::make_unique<Scene>(QStringLiteral("Board.qml"),
                                             QVariantMap{{"stage", QVariant::fromValue<QObject*>(studio.get())},
                                                         {"pitches", list},
                                                         {"skinName", skin},
                                                         {"width", size.width()},
                                                         {"height", size.height()}});
        return scene;
    }

    static StringBoardLayers3* layers(Scene& scene) { return scene.find<StringBoardLayers3>("layers"); }

    // Walks the tree depth first, adding a parent before its children, so the buttons come out in
    // tree order and can be matched with zones by index. A null interface ends that branch.
    static void buttons(QAccessibleInterface* iface, std::vector<QAccessibleInterface*>& out) {
        if (!iface) return;
        if (iface->role() == QAccessible::Button) out.push_back(iface);
        for (int i = 0; i < iface->childCount(); ++i) buttons(iface->child(i), out);
    }
};

TEST_F(BoardView, TheTrackChoosesTheBoard) {
    struct Case {
        std::int64_t track;
        std::size_t wires, zones;
        bool harp, guqin;
    };
    // The fourth case shows that a track which is neither harp nor guqin gets the 21-string
    // zither. The guqin is handed the same 21 pitches and still shows 7 strings.
    for (const auto& c : {Case{6, 47, 47, true, false}, Case{7, 21, 21, false, false},
                          Case{guqinIndex3, 7, 28, false, true}, Case{0, 21, 21, false, false}}) {
        SCOPED_TRACE(c.track);
        open(c.track);
        auto scene = show(c.track == 6 ? harpNaturals() : guzhengPentatonic());
        auto* board = layers(*scene);
        ASSERT_TRUE(board && board->board());
        EXPECT_EQ(std::holds_alternative<ConcertHarp3>(*board->board()), c.harp);
        // std::get throws when the variant holds the other board, so the harp case must not reach
        // it.
        if (!c.harp) { EXPECT_EQ(std::get<ZitherBoard3>(*board->board()).guqin, c.guqin); }
        EXPECT_EQ(wiresOf(*board->board()).size(), c.wires);
        EXPECT_EQ(board->surface().zones().size(), c.zones);
        EXPECT_TRUE(studio->stageStrings().owns(board->surface().token(), int(c.track)));
    }
}

TEST_F(BoardView, EveryZoneIsAnAccessibleButtonThatPlucks) {
    struct Case {
        std::int64_t track;
        std::size_t count;
        const char* first;
    };
    // Button names follow the shared language, so it is fixed before the scenes are built and
    // switched back below for the Chinese name.
    frame::StudioLanguage::shared().setEnglish(true);
    for (const auto& c : {Case{6, 47, "C1 · String 1"}, Case{7, 21, "D2 · String 1"}, Case{guqinIndex3, 28, "F2 · String 1"}}) {
        SCOPED_TRACE(c.track);
        open(c.track);
        auto scene = show(c.track == 6 ? harpNaturals() : guzhengPentatonic());
        std::vector<QAccessibleInterface*> found;
        buttons(QAccessible::queryAccessibleInterface(&scene->view()), found);
        ASSERT_EQ(found.size(), c.count);
        EXPECT_EQ(found[0]->text(QAccessible::Name), QString::fromUtf8(c.first));
        // Pressing one plucks its string and holds no note.
        auto* action = found[1]->actionInterface();
        ASSERT_TRUE(action);
        action->doAction(QAccessibleActionInterface::pressAction());
        // Button 1 stands for zone 1, and the zone names the wire whose voice the press must have
        // started.
        const auto& zone = layers(*scene)->surface().zones()[1];
        EXPECT_TRUE(studio->stageStrings().motion().voice(*zone.wire)) << zone.n;
        EXPECT_TRUE(studio->held().empty());
    }
    frame::StudioLanguage::shared().setEnglish(false);
    open(guqinIndex3);
    auto scene = show({});
    std::vector<QAccessibleInterface*> found;
    buttons(QAccessible::queryAccessibleInterface(&scene->view()), found);
    ASSERT_EQ(found.size(), 28u);
    EXPECT_EQ(found[3]->text(QAccessible::Name), QStringLiteral("C2 · 第 1 弦"));
}

TEST_F(BoardView, TheArtworkRepaintsOnlyOnItsInputs) {
    open(7);
    auto scene = show(guzhengPentatonic());
    auto* board = layers(*scene);
    scene->settle();
    // The first show may paint more than once, so later counts are taken relative to this baseline
    // rather than to 1.
    const int first = board->resonatorPaints();
    EXPECT_GE(first, 1);
    // A pluck, a tempo change and a held note leave the artwork alone.
    board->activate(3);
    studio->setStageTempo(90);
    scene->settle();
    scene->grab();
    EXPECT_EQ(board->resonatorPaints(), first);
    studio->setEnMode(!studio->enMode());
    scene->grab();
    EXPECT_EQ(board->resonatorPaints(), first + 1);
    scene->root()->setProperty("skinName", QStringLiteral("sky"));
    scene->grab();
    EXPECT_EQ(board->resonatorPaints(), first + 2);
    scene->root()->setWidth(900);
    scene->settle();
    scene->grab();
    // A resize may pass through more than one size before it settles, so only a minimum is
    // required here.
    EXPECT_GE(board->resonatorPaints(), first + 3);
}

TEST_F(BoardView, ADragAcrossTheHarpPlaysAGlissando) {
    open(6);
    auto scene = show(harpNaturals());
    auto* board = layers(*scene);
    const auto& zones = board->surface().zones();
    const double y = 250;
    // Zone centres are used directly as window coordinates, so the play surface has to start at
    // the window's origin. The mouse is contact key 1 in the held notes.
    QTest::mousePress(&scene->view(), Qt::LeftButton, {}, QPoint(int(zones[10].rect.center().x()), int(y)));
    EXPECT_EQ(studio->held().at(1).n, zones[10].n);
    // Moves the stage's clock so the drag has a duration. Ten strings at 790 / 46 ≈ 17.2 points
    // each make about 172 points in 0.05 s.
    media += 0.05;
    // A single move jumps from string 10 to string 20 with no events between, so the strings
    // passed over can only sound if the surface works out what the path crossed.
    QTest::mouseMove(&scene->view(), QPoint(int(zones[20].rect.center().x()), int(y)));
    QTest::mouseRelease(&scene->view(), Qt::LeftButton, {}, QPoint(int(zones[20].rect.center().x()), int(y)));
    for (std::size_t i = 10; i <= 20; ++i) EXPECT_TRUE(studio->stageStrings().motion().voice(std::int64_t(i))) << i;
    EXPECT_TRUE(studio->held().empty());
}

// ---- Screenshots -----------------------------------------------------------------------------------------

TEST_F(BoardView, Screenshots) {
    QDir().mkpath(QStringLiteral(QUILLMAR_SCREENS));
    struct Shot {
        const char* name;
        std::int64_t track;
        QSize size;
    };
    const Shot shots[] = {{"harp", 6, {1000, 440}}, {"harp-small", 6, {500, 220}}, {"guzheng", 7, {1000, 500}},
                          {"guqin", guqinIndex3, {1000, 400}}};
    for (const char* skin : {"classic", "candy", "sky"}) {
        for (bool english : {false, true}) {
            frame::StudioLanguage::shared().setEnglish(english);
            // The placeholders are filled here, before the suffix is appended to a name, so each
            // picture carries its skin and language.
            const QString suffix = QStringLiteral("-%1-%2.png").arg(skin, english ? "en" : "zh");
            for (const auto& shot : shots) {
                open(shot.track);
                studio->setEnMode(english);
                auto scene = show(shot.track == 6 ? harpNaturals() : guzhengPentatonic(), shot.size, skin);
                scene->settle();
                EXPECT_TRUE(scene->grab().save(QStringLiteral(QUILLMAR_SCREENS "/strings-%1").arg(shot.name) + suffix));
                if (shot.track != 6 || shot.size.width() != 1000) continue;
                // A glissando caught 120 ms after its first pluck.
                auto* board = layers(*scene);
                // Plucks every third string, 16 in all, at one clock reading. Setting the moving
                // layer's timestamp then picks the instant to draw without advancing the clock
                // itself.
                for (int i = 0; i < 47; i += 3) board->activate(i);
                board->layer().moving().setTimestamp(media + 0.12);
                scene->settle();
                EXPECT_TRUE(scene->grab().save(QStringLiteral(QUILLMAR_SCREENS "/strings-vibrating") + suffix));
            }
        }
        for (bool bass : {false, true}) {
            Scene body(QStringLiteral("Body.qml"), {{"bass", bass}});
            body.settle();
            EXPECT_TRUE(body.grab().save(QStringLiteral(QUILLMAR_SCREENS "/strings-body-%1-%2.png")
                                             .arg(bass ? "bass" : "guitar", skin)));
        }
    }
    frame::StudioLanguage::shared().setEnglish(false);
}

}  // namespace
}  // namespace quillmar::strings
