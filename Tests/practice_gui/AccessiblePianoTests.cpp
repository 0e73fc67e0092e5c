// The stage piano as assistive technology sees it while ear practice is open: one button per key, lowest
// first, named by pitch, solfège and computer key, framed on the uncovered part of the key, previewing
// when pressed and offering "Play as my answer" while the game waits for a note.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest/QTest>

#include <typeinfo>

#include "frame/PerformanceKeys.h"
#include "frame_gui/Scene.h"
#include "instruments/AccessibleKey3.h"
#include "instruments/InstrumentViews3.h"
#include "support/StageDeskTest.h"

namespace quillmar::learning {
namespace {

using instrument::AccessibleKey3;
using instrument::KeyboardCanvas3;
using quillmar::testing::Scene;
using stage::Practice3;

// The fixture opens ear practice on the stage desk, walks the window's accessibility tree and
// hands the tests the interfaces that stand for piano keys, in tree order. The tests read names,
// descriptions, states and frames from those interfaces and invoke their actions, then compare the
// result with the game in studio->practice() and with the list of sounds. The tree is searched
// again after the game changes, because the found interfaces describe the moment at which they
// were collected. Key names are also checked on their own, without a desk.
class AccessiblePiano : public quillmar::testing::StageDeskTest {
public:
    // The desk is set up first, then accessibility is switched on by hand, since no assistive
    // technology is attached during a test to make Qt do it.
    void SetUp() override {
        StageDeskTest::SetUp();
        QAccessible::setActive(true);
    }
    // Tests may finish in English, so Chinese is restored while the base fixture is still up.
    void TearDown() override {
        language(false);
        StageDeskTest::TearDown();
    }

    // Depth first, a parent before its children, and without sorting: the order in `out` is the
    // tree's own order, which is what the "lowest first" checks rely on. A null interface ends
    // that branch only.
    static void keys(QAccessibleInterface* iface, std::vector<QAccessibleInterface*>& out) {
        if (!iface) return;
        // An interface may have no object behind it; qobject_cast turns null into null, so such a
        // node is passed over while its children are still searched.
        if (qobject_cast<AccessibleKey3*>(iface->object())) out.push_back(iface);
        for (int i = 0; i < iface->childCount(); ++i) keys(iface->child(i), out);
    }
    // Starts at the window, so a key is found only if assistive technology could reach it from
    // there too. Qt owns the interfaces; callers must not delete them.
    std::vector<QAccessibleInterface*> keys(Scene& scene) {
        std::vector<QAccessibleInterface*> out;
        keys(QAccessible::queryAccessibleInterface(&scene.view()), out);
        return out;
    }
    // Returns the first canvas met in a depth-first walk of the visual children, or null if there
    // is none. The starting item itself must not be null.
    static KeyboardCanvas3* canvas(QQuickItem* item) {
        if (auto* c = qobject_cast<KeyboardCanvas3*>(item)) return c;
        for (QQuickItem* child : item->childItems())
            if (auto* c = canvas(child)) return c;
        return nullptr;
    }
    // Practice is opened before the scene is built, so the desk comes up with a game already
    // running. A failed check here is recorded, but the scene is still returned.
    std::unique_ptr<Scene> practising() {
        studio->openPractice();
        EXPECT_TRUE(studio->practice());
        auto scene = show();
        scene->settle(250);
        return scene;
    }
};

TEST_F(AccessiblePiano, TwentyFiveNamedKeysLowestFirst) {
    for (bool english : {true, false}) {
        SCOPED_TRACE(english ? "en" : "zh");
        language(english);
        auto scene = practising();
        auto found = keys(*scene);
        ASSERT_EQ(found.size(), 25u);
        auto* piano = canvas(scene->root());
        ASSERT_NE(piano, nullptr);
        const int octave = piano->model()->property("computerOctave").toInt();
        // The expected letters come from the octave the piano's own model reports, so the test
        // does not depend on a fixed keyboard position.
        const auto hints = frame::PerformanceKeys{.track = 0}.pianoHints(octave);
        for (std::size_t i = 0; i < found.size(); ++i) {
            auto* key = qobject_cast<AccessibleKey3*>(found[i]->object());
            // Index and pitch run in step: found[0] is 60 and found[24] is 84, two octaves and the
            // closing C.
            EXPECT_EQ(key->pitch(), 60 + int(i));
            EXPECT_EQ(found[i]->role(), QAccessible::Button);
            // Dereferencing gives the dynamic type. Its name may be mangled by the compiler, hence
            // a search for a part of it and not an exact match.
            EXPECT_NE(std::string(typeid(*found[i]).name()).find("AccessibleKeyInterface3"), std::string::npos)
                << "Qt Quick's own interface answered for the key";
        }
        const QString c4 = found[0]->text(QAccessible::Name);
        const QString cSharp = found[1]->text(QAccessible::Name);
        if (english) {
            EXPECT_TRUE(c4.startsWith("C4, Do")) << c4.toStdString();
            EXPECT_TRUE(cSharp.startsWith(QStringLiteral("C♯4, Do sharp"))) << cSharp.toStdString();
        } else {
            EXPECT_TRUE(c4.startsWith(QStringLiteral("C4, Do"))) << c4.toStdString();
            EXPECT_TRUE(cSharp.startsWith(QStringLiteral("C♯4, 升Do"))) << cSharp.toStdString();
        }
        ASSERT_TRUE(hints.contains(60));
        EXPECT_EQ(c4, instrument::accessibleKeyName(60, hints.at(60), english));
        if (hints.at(60).find('/') != std::string::npos) {
            EXPECT_TRUE(c4.contains(english ? QStringLiteral(" or ") : QStringLiteral(" 或 "))) << c4.toStdString();
        }
        EXPECT_EQ(found[0]->text(QAccessible::Description),
                  english ? QStringLiteral("Double-tap to preview. Swipe up or down to choose Play as my answer.")
                          : QStringLiteral("双击试音，上下轻扫选择作为回答。"));

        // Frames: a black key's whole zone, the uncovered 0.39 of a white key at its bottom.
        const auto& zones = piano->layout().zones;
        for (auto* iface : found) {
            auto* key = qobject_cast<AccessibleKey3*>(iface->object());
            const auto& zone = zones[std::size_t(key->zone())];
            // key->zone() indexes the layout's zones; the pitches must agree before the geometry
            // of that zone means anything for this key.
            ASSERT_EQ(zone.n, key->pitch());
            // Accessible frames are in screen coordinates while zones are in the canvas's own, so
            // the corner is mapped first.
            const QPointF topLeft = piano->mapToGlobal(zone.rect.topLeft());
            const QRect r = iface->rect();
            const bool black = quillmar::black(zone.n);
            // A white zone 200 high should give a frame 78 high, sitting at the zone's lower edge.
            const double h = black ? zone.rect.height() : 0.39 * zone.rect.height();
            EXPECT_NEAR(r.height(), h, 2) << zone.n;
            EXPECT_NEAR(r.width(), zone.rect.width(), 2) << zone.n;
            EXPECT_NEAR(r.left(), topLeft.x(), 1.5) << zone.n;
            // QRect::bottom() is top + height - 1: a frame at 100 with height 50 reports 149, so
            // one is added to get the true edge.
            EXPECT_NEAR(r.bottom() + 1, topLeft.y() + zone.rect.height(), 1.5) << zone.n;
        }
        studio->pausePractice(true);
        scene->settle(100);
    }
}

// An empty hint must leave out the computer-key part together with its separator, and a slash
// between two letters is read as a word.
TEST(AccessibleKeyName, TwoKeysReadAsOneOrTheOther) {
    EXPECT_EQ(instrument::accessibleKeyName(60, "Z/Q", true), QStringLiteral("C4, Do, key Z or Q"));
    EXPECT_EQ(instrument::accessibleKeyName(60, "Z/Q", false), QStringLiteral("C4, Do，电脑键 Z 或 Q"));
    EXPECT_EQ(instrument::accessibleKeyName(61, "", true), QStringLiteral("C♯4, Do sharp"));
    EXPECT_EQ(instrument::accessibleKeyName(61, "", false), QStringLiteral("C♯4, 升Do"));
    // With 60 and 61 above, these cover every pitch class once, plus both ends of a piano. The
    // octave number is pitch / 12 - 1: 21 gives 0 with remainder 9, so A0, and 108 gives 8 with
    // remainder 0, so C8.
    const std::vector<std::pair<std::int64_t, const char*>> solfege{
        {62, "D4, Re"}, {63, "D♯4, Re sharp"}, {64, "E4, Mi"}, {65, "F4, Fa"}, {66, "F♯4, Fa sharp"},
        {67, "G4, Sol"}, {68, "G♯4, Sol sharp"}, {69, "A4, La"}, {70, "A♯4, La sharp"}, {71, "B4, Si"}, {21, "A0, La"},
        {108, "C8, Do"}};
    for (const auto& [pitch, name] : solfege)
        EXPECT_EQ(instrument::accessibleKeyName(pitch, "", true), QString::fromUtf8(name)) << pitch;
}

TEST_F(AccessiblePiano, TheAnswerActionPlaysIntoTheGameAndPressOnlyPreviews) {
    language(true);
    auto scene = practising();
    auto found = keys(*scene);
    ASSERT_EQ(found.size(), 25u);
    // Captures `found` by reference, so assigning a new list below also renews what at() returns.
    // Pitch 66 is index 6; only 60 to 84 are valid.
    auto at = [&](int pitch) { return found[std::size_t(pitch - 60)]; };
    const QString answer = QStringLiteral("Play as my answer");

    ASSERT_TRUE(at(66)->actionInterface());
    EXPECT_EQ(at(66)->actionInterface()->actionNames(),
              (QStringList{QAccessibleActionInterface::pressAction(), answer}));
    // Press: the key sounds, the game stays as it was.
    const Practice3 before = *studio->practice();
    // Counted just before the press, so that exactly one added sound can be attributed to it.
    const auto heard = sounds(*studio).size();
    at(64)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(sounds(*studio).size(), heard + 1);
    EXPECT_EQ(sounds(*studio).back().n, 64);
    EXPECT_EQ(*studio->practice(), before);
    // The answer: the game advances, as accessible input.
    at(66)->actionInterface()->doAction(answer);
    EXPECT_EQ(studio->practice()->matched, 1);
    // With 66 already matched, these are the rest of the four-note phrase, in order. The keys are
    // collected anew before each answer, once the scene has taken in the previous one.
    for (int p : {64, 62, 61}) {
        scene->settle(30);
        found = keys(*scene);
        at(p)->actionInterface()->doAction(answer);
    }
    EXPECT_TRUE(studio->practice()->done());
    scene->settle(100);
    found = keys(*scene);
    // The phrase is done: no answer action, and the preview hint.
    EXPECT_EQ(at(66)->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    EXPECT_EQ(at(66)->text(QAccessible::Description), QStringLiteral("Preview briefly without recording"));
    // Choosing an ending asks for a key again.
    studio->updatePractice([](Practice3& g) { g.ending = Practice3::Ending::choosing(); });
    scene->settle(60);
    found = keys(*scene);
    EXPECT_TRUE(at(69)->actionInterface()->actionNames().contains(answer));
    at(69)->actionInterface()->doAction(answer);
    // While an ending is being chosen, the same action sets the ending note instead of matching
    // the phrase.
    EXPECT_EQ(studio->practice()->ending, Practice3::Ending::note(69));
    studio->pausePractice(true);
    scene->settle(100);
}

TEST_F(AccessiblePiano, EveryKeyIsDisabledWhileAVersionPlays) {
    language(false);
    auto scene = practising();
    studio->hearPhrase(Practice3::Playback::original);
    scene->settle(60);
    auto found = keys(*scene);
    ASSERT_EQ(found.size(), 25u);
    for (auto* iface : found) EXPECT_TRUE(iface->state().disabled);
    const Practice3 playing = *studio->practice();
    // Index 6 is pitch 66, the first note the phrase expects. Had the disabled key accepted it,
    // `matched` would have risen, so the comparison below can really fail.
    found[6]->actionInterface()->doAction(instrument::AccessibleKey3::answerActionName(false));
    found[6]->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(studio->practice()->matched, playing.matched);
    // The four sounds are there from playing the phrase; a preview that slipped through would make
    // five.
    EXPECT_EQ(sounds(*studio).size(), 4u);
    // Passing false ends the playback but keeps the game, so the keys must become usable again.
    studio->pausePractice(false);
    scene->settle(60);
    found = keys(*scene);
    for (auto* iface : found) EXPECT_FALSE(iface->state().disabled);
    studio->pausePractice(true);
    scene->settle(100);
}

}  // namespace
}  // namespace quillmar::learning
