/*
 * Plays the pedalboard with real mouse and key events and checks the song's rig, the history count
 * and the texts on screen. Each test calls show() with a chain length, finds items by name inside
 * the board or one card, acts, lets the scene settle and then reads. The preset tests also share
 * the platform's defaults store, which SetUp clears of the library before the board is built.
 * Sheets open outside the board, so their items are searched from the window's content item.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QQuickItem>
#include <QStyleHints>
#include <QTest>

#include "PanelView.h"
#include "core/Json.h"
#include "core/Text.h"
#include "platform/defaults/Defaults.h"
#include "scenes/PedalChain3.h"
#include "support/Looks.h"
#include "support/Screens.h"

namespace quillmar::scenes {
namespace {

using quillmar::testing::Scene;

// The default pedals are cleared first so that the length is exactly `count`. The kinds follow
// allEffectKinds in order and start over when they run out, so pedal 0 is of the first kind.
GuitarRig chain(std::size_t count) {
    GuitarRig rig;
    rig.pedals.clear();
    for (std::size_t i = 0; i < count; ++i) rig.pedals.push_back(Pedal::make(allEffectKinds[i % allEffectKinds.size()]));
    return rig;
}

// The board has a show() of its own: the host places it without a view name, at a width and top the test
// chooses, over a chain of the test's length.
class PedalboardView : public PanelView {
protected:
    // The height of 0 goes unused: the show() below hides the base's and passes a width and top
    // instead.
    PedalboardView() : PanelView(QStringLiteral("Pedalboard"), 900, 0) {}

    void SetUp() override {
        // The store outlives a test, so presets saved by one would turn up in the next.
        platform::defaults().remove(presetLibraryKey);
        PanelView::SetUp();
    }
    // The song is set before the scene is built and adds no history step, so a test's count starts
    // at 0 with the board already holding its chain.
    void show(std::size_t pedals, const QString& skin = QStringLiteral("candy"), int width = 900, int top = 10) {
        Song s = studio->song();
        s.rig = chain(pedals);
        studio->setSong(s);
        scene = std::make_unique<Scene>(QStringLiteral("Host.qml"),
                                        QVariantMap{{QStringLiteral("studio"), QVariant::fromValue<QObject*>(studio.get())},
                                                    {QStringLiteral("skinName"), skin},
                                                    {QStringLiteral("boardWidth"), width},
                                                    {QStringLiteral("boardY"), top}});
        scene->settle(150);
    }
    QQuickItem* board() const { return panel(); }
    // Names such as `title` or `remove` repeat on every card, so pass the card as `in` to pick
    // one; without it the whole board is searched. Sheets are out of reach from here. As in the
    // base, a missing name fails the test and returns null.
    QQuickItem* item(const QString& name, QQuickItem* in = nullptr) const {
        QQuickItem* found = Scene::search(in ? in : board(), name);
        EXPECT_TRUE(found) << name.toStdString();
        return found;
    }
    QPoint centre(QQuickItem* i) const {
        return i->mapToScene(QPointF(i->width() / 2, i->height() / 2)).toPoint();
    }
    // Takes window coordinates and needs at least one point in `path`, since the release happens
    // at its last one. The moves are 16 ms apart, so the items see a gesture and not a jump.
    void drag(QPoint from, const std::vector<QPoint>& path) {
        // Never a double click with the gesture before.
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
        QTest::mousePress(&scene->view(), Qt::LeftButton, {}, from);
        for (const QPoint& p : path) {
            QTest::mouseMove(&scene->view(), p, 16);
        }
        QTest::mouseRelease(&scene->view(), Qt::LeftButton, {}, path.back(), 16);
        scene->settle();
    }
    void type(const QString& text) {
        // The keys go to whatever has the focus, so the field must have it already. toLatin1()
        // gives 0 for characters outside Latin-1, which limits this to plain text.
        for (QChar c : text) QTest::keyClick(&scene->view(), c.toLatin1());
        scene->settle();
    }
    const GuitarRig& rig() const { return studio->song().rig; }
};

TEST_F(PedalboardView, IsTheRegisteredViewWithItsTopRow) {
    show(3);
    ASSERT_TRUE(board());
    EXPECT_EQ(board()->property("studio").value<QObject*>(), studio.get());
    // No placeholder title means that the host found a view registered under the name.
    EXPECT_EQ(Scene::search(scene->root(), QStringLiteral("placeholder.title")), nullptr);
    EXPECT_EQ(item(QStringLiteral("add"))->property("contentItem").value<QQuickItem*>()->property("text").toString(),
              QStringLiteral("添加  3/12"));
    EXPECT_TRUE(item(QStringLiteral("addTile"))->isVisible());
    EXPECT_EQ(item(QStringLiteral("outputText"))->property("text").toString(), QStringLiteral("+0.0 dB"));
    // The language is switched on the live board: the texts have to change without a new show().
    language(true);
    scene->settle();
    EXPECT_EQ(item(QStringLiteral("bypass"))->property("text").toString(), QStringLiteral("Bypass"));
    EXPECT_EQ(item(QStringLiteral("title"), item(QStringLiteral("pedal.0")))->property("text").toString(),
              QStringLiteral("Gate"));
}

TEST_F(PedalboardView, TwelvePedalsFillTheBoard) {
    show(12);
    QQuickItem* add = item(QStringLiteral("add"));
    EXPECT_FALSE(add->isEnabled());
    EXPECT_EQ(add->property("contentItem").value<QQuickItem*>()->property("text").toString(), QStringLiteral("添加  12/12"));
    EXPECT_FALSE(item(QStringLiteral("addTile"))->isVisible());
    // Removing one brings both back.
    QQuickItem* row = item(QStringLiteral("pedalRow"));
    // Scrolls to the far end, contentWidth less the visible width, because a click only reaches
    // the last card while it is in view.
    row->setProperty("contentX", row->property("contentWidth").toDouble() - row->width());
    scene->settle();
    click(item(QStringLiteral("remove"), item(QStringLiteral("pedal.11"))));
    EXPECT_EQ(rig().pedals.size(), 11u);
    EXPECT_TRUE(add->isEnabled());
    EXPECT_TRUE(item(QStringLiteral("addTile"))->isVisible());
    // The scroll adds nothing to the history; only the removal counts.
    EXPECT_EQ(steps(), 1u);
}

TEST_F(PedalboardView, CardControlsByMouse) {
    show(3);
    // A copy, so the ids can be compared after the rig has changed.
    const GuitarRig start = rig();
    QQuickItem* first = item(QStringLiteral("pedal.0"));
    // The ends' move buttons are off and faint.
    EXPECT_FALSE(item(QStringLiteral("earlier"), first)->isEnabled());
    EXPECT_NEAR(item(QStringLiteral("earlier"), first)->opacity(), 0.28, 1e-6);
    EXPECT_TRUE(item(QStringLiteral("later"), first)->isEnabled());
    EXPECT_EQ(item(QStringLiteral("position"), first)->property("text").toString(), QStringLiteral("01"));

    click(item(QStringLiteral("footswitch"), first));
    EXPECT_FALSE(rig().pedals[0].on);
    EXPECT_EQ(steps(), 1u);
    // Looked up again, so the checks read the item that stands at position 0 after the change.
    first = item(QStringLiteral("pedal.0"));
    EXPECT_EQ(item(QStringLiteral("state"), first)->property("text").toString(), QStringLiteral("OFF"));
    EXPECT_NEAR(first->opacity(), 0.78, 1e-6);

    click(item(QStringLiteral("later"), first));
    // The first pedal moved one place on, so its id is now at index 1.
    EXPECT_EQ(rig().pedals[1].id, start.pedals[0].id);
    EXPECT_EQ(steps(), 2u);

    // Bypass: every lamp dark, the state text follows `on` alone.
    click(item(QStringLiteral("bypass")));
    EXPECT_TRUE(rig().bypass);
    QQuickItem* on = item(QStringLiteral("pedal.0"));
    // The card now in front is the former second one, which was never switched off. It reads ON
    // and yet is dimmed to 0.78, the same as a card that is off.
    EXPECT_EQ(item(QStringLiteral("state"), on)->property("text").toString(), QStringLiteral("ON"));
    EXPECT_NEAR(on->opacity(), 0.78, 1e-6);
    EXPECT_EQ(steps(), 3u);
}

TEST_F(PedalboardView, DialDragsTakeOneStepOnceVertical) {
    // The top of 300 leaves room above the dial for the drag of 250 pixels upwards.
    show(3, QStringLiteral("candy"), 900, 300);
    QQuickItem* dial = item(QStringLiteral("dial0"), item(QStringLiteral("pedal.1")));
    const QPoint c = centre(dial);
    const double before = rig().pedals[1].values[0];
    // Sideways only: nothing.
    drag(c, {c + QPoint(6, 0), c + QPoint(20, 1), c + QPoint(40, 2)});
    // The drift of 2 pixels down does not count as a vertical move, so neither the value nor the
    // history changes.
    EXPECT_EQ(rig().pedals[1].values[0], before);
    EXPECT_EQ(steps(), 0u);
    // Sideways, then up: one step, the value follows the whole vertical move.
    drag(c, {c + QPoint(8, 0), c + QPoint(10, -5), c + QPoint(10, -25)});
    // 125 pixels upwards cover the whole range, so 25 add 0.2. The height is measured from the
    // press, including the part before the drag was taken as vertical.
    EXPECT_NEAR(rig().pedals[1].values[0], std::min(1.0, before + 25.0 / 125), 1e-9);
    EXPECT_EQ(steps(), 1u);
    // 250 up gives 1, never more.
    drag(c, {c + QPoint(0, -10), c + QPoint(0, -100), c + QPoint(0, -250)});
    // 250 / 125 would add 2, so the value stops at exactly 1. The three moves together still make
    // one step.
    EXPECT_EQ(rig().pedals[1].values[0], 1.0);
    EXPECT_EQ(steps(), 2u);
    // Three double clicks: three steps, back to the default.
    for (int i = 0; i < 3; ++i) {
        QTest::mouseDClick(&scene->view(), Qt::LeftButton, {}, c);
        scene->settle();
    }
    EXPECT_EQ(rig().pedals[1].values[0], quillmar::defaults(rig().pedals[1].kind)[0]);
    // The second and third double click find the dial at its default already, and each still adds
    // a step: 2 from the drags plus 3.
    EXPECT_EQ(steps(), 5u);
}

TEST_F(PedalboardView, DraggingACardOntoAnotherReorders) {
    show(4);
    const GuitarRig start = rig();
    QQuickItem* a = item(QStringLiteral("title"), item(QStringLiteral("pedal.0")));
    QQuickItem* d = item(QStringLiteral("pedal.3"));
    const QPoint from = centre(a);
    const QPoint to = centre(d);
    std::vector<QPoint> path;
    // Twelve even moves from the title of the first card to the middle of the last; at i = 12 the
    // point is exactly `to`, where the button is released.
    for (int i = 1; i <= 12; ++i) path.push_back(from + (to - from) * i / 12);
    drag(from, path);
    ASSERT_EQ(rig().pedals.size(), 4u);
    EXPECT_EQ(rig().pedals[3].id, start.pedals[0].id);
    // The card is moved, not swapped: the others close up, so the former second pedal is now
    // first.
    EXPECT_EQ(rig().pedals[0].id, start.pedals[1].id);
    EXPECT_EQ(steps(), 1u);
}

TEST_F(PedalboardView, ALibraryThatCannotBeReadIsNotSavedOver) {
    // JSON that breaks off after the key, stored before the board is shown.
    platform::defaults().set(presetLibraryKey, std::string("{\"Lead\":"));
    show(2);
    language(true);
    click(item(QStringLiteral("save")));
    QQuickItem* field = Scene::search(scene->view().contentItem(), QStringLiteral("presetName"));
    ASSERT_TRUE(field);
    QQuickItem* confirm = Scene::search(scene->view().contentItem(), QStringLiteral("confirmSave"));
    QQuickItem* note = Scene::search(scene->view().contentItem(), QStringLiteral("namingNote"));
    ASSERT_TRUE(confirm && note);
    type(QStringLiteral("Crunch"));
    scene->settle();
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->property("text").toString(), QStringLiteral("Presets could not be read"));
    EXPECT_FALSE(confirm->isEnabled());
    // Return is another way to save, so it has to be refused along with the disabled button.
    QTest::keyClick(&scene->view(), Qt::Key_Return);
    scene->settle();
    // The stored text must be unchanged to the letter, because saving a fresh library would wipe
    // out what is still in it.
    EXPECT_EQ(platform::defaults().string(presetLibraryKey), "{\"Lead\":");
    QTest::keyClick(&scene->view(), Qt::Key_Escape);
    scene->settle();
}

TEST_F(PedalboardView, SavesAPresetThroughItsSheet) {
    show(2);
    language(true);
    click(item(QStringLiteral("save")));
    QQuickItem* field = Scene::search(scene->root(), QStringLiteral("presetName"));
    if (!field) {
        // The sheet lives on the window's overlay.
        field = Scene::search(scene->view().contentItem(), QStringLiteral("presetName"));
    }
    ASSERT_TRUE(field);
    // The field takes the focus when the sheet opens; type() depends on that.
    EXPECT_TRUE(field->hasActiveFocus());
    QQuickItem* confirm = Scene::search(scene->view().contentItem(), QStringLiteral("confirmSave"));
    ASSERT_TRUE(confirm);
    EXPECT_FALSE(confirm->isEnabled());
    EXPECT_FALSE(Scene::search(scene->view().contentItem(), QStringLiteral("namingNote"))->isVisible());
    // A name of spaces alone is empty once trimmed and cannot be saved.
    type(QStringLiteral("   "));
    scene->settle();
    EXPECT_FALSE(confirm->isEnabled());
    // 30 characters typed: 28 kept.
    field->setProperty("text", QString());
    // The two leading spaces count towards the limit: 2 + 9 for `Lead/tone` + 1 + 16 digits make
    // 28, and the remaining digits are dropped.
    type(QStringLiteral("  Lead/tone 1234567890123456789"));
    scene->settle();
    // The qualified name reaches the text namespace despite the fixture's own text(), since
    // functions are ignored in front of `::`.
    EXPECT_EQ(text::graphemeCount(field->property("text").toString().toStdString()), 28u);
    EXPECT_EQ(confirm->property("text").toString(), QStringLiteral("Save"));
    QTest::keyClick(&scene->view(), Qt::Key_Return);
    scene->settle();
    const auto saved = savedPresets(platform::defaults());
    ASSERT_EQ(saved.size(), 1u);
    // Trimming comes after the cut, so 26 characters are stored and not 28.
    EXPECT_EQ(saved.begin()->first, "Lead/tone 1234567890123456");
    EXPECT_EQ(saved.begin()->second, rig());
    // The button shows only the first 18 characters of the name; the library keeps all 26.
    EXPECT_EQ(item(QStringLiteral("preset"))->property("contentItem").value<QQuickItem*>()->property("text").toString(),
              QStringLiteral("Preset · Lead/tone 12345678"));
    // The same name again: the button warns it replaces.
    click(item(QStringLiteral("save")));
    // The leading space shows that the name is trimmed before it is compared with the library.
    type(QStringLiteral(" Lead/tone 1234567890123456"));
    scene->settle();
    EXPECT_EQ(confirm->property("text").toString(), QStringLiteral("Replace existing"));
    // Escape leaves without saving, so the library still holds just the one preset.
    QTest::keyClick(&scene->view(), Qt::Key_Escape);
    scene->settle();

    // The delete submenu asks first; Delete removes the preset from the library.
    auto* ask = board()->findChild<QObject*>(QStringLiteral("confirmDelete"));
    ASSERT_TRUE(ask);
    // The dialog is given its name and opened directly, without going through the menu. `saved`
    // was read earlier, so the name stays available after the deletion.
    ask->setProperty("name", QString::fromStdString(saved.begin()->first));
    QMetaObject::invokeMethod(ask, "open");
    scene->settle(200);
    QQuickItem* yes = Scene::search(scene->view().contentItem(), QStringLiteral("confirmDelete.delete"));
    ASSERT_TRUE(yes);
    click(yes);
    EXPECT_TRUE(savedPresets(platform::defaults()).empty());
    // Deleting the preset takes its name off the button, though the rig itself has not changed.
    EXPECT_EQ(item(QStringLiteral("preset"))->property("contentItem").value<QQuickItem*>()->property("text").toString(),
              QStringLiteral("Preset · Custom"));
}

TEST_F(PedalboardView, AFullLibrarySavesOnlyUnderANameItLists) {
    json::Value root = json::Value::object();
    // The names start at P1000 and have different numbers, so the library holds exactly
    // presetLimit entries. Each has one pedal while the board shows two, so a replaced preset can
    // be told from an untouched one.
    for (std::size_t i = 0; i < presetLimit; ++i) root.set("P" + std::to_string(1000 + i), chain(1).toJson());
    platform::defaults().set(presetLibraryKey, json::writeEscapingSlashes(root));
    show(2);
    language(true);
    click(item(QStringLiteral("save")));
    QQuickItem* confirm = Scene::search(scene->view().contentItem(), QStringLiteral("confirmSave"));
    QQuickItem* note = Scene::search(scene->view().contentItem(), QStringLiteral("namingNote"));
    ASSERT_TRUE(confirm);
    ASSERT_TRUE(note);
    type(QStringLiteral("New one"));
    EXPECT_FALSE(confirm->isEnabled());
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->property("text").toString(),
              QStringLiteral("Up to 1000 presets: use an existing name, or delete one first."));
    // Return must not get past the limit either: the count stays and the new name is absent.
    QTest::keyClick(&scene->view(), Qt::Key_Return);
    scene->settle();
    EXPECT_EQ(savedPresets(platform::defaults()).size(), presetLimit);
    EXPECT_FALSE(savedPresets(platform::defaults()).contains("New one"));

    // A name it lists is replaced.
    Scene::search(scene->view().contentItem(), QStringLiteral("presetName"))->setProperty("text", QString());
    type(QStringLiteral("P1000"));
    EXPECT_TRUE(confirm->isEnabled());
    EXPECT_FALSE(note->isVisible());
    QTest::keyClick(&scene->view(), Qt::Key_Return);
    scene->settle();
    // The entry now holds the two-pedal rig on the board in place of the single pedal it was
    // filled with.
    EXPECT_EQ(savedPresets(platform::defaults()).at("P1000"), rig());
}

TEST_F(PedalboardView, OutputSliderIsOneStepPerDrag) {
    show(1);
    QQuickItem* slider = item(QStringLiteral("output"));
    const QPointF left = slider->mapToScene(QPointF(0, slider->height() / 2));
    const double w = slider->width();
    // The slider's handle sits in its middle at 0.5; move it a quarter of its travel right.
    const auto handle = slider->property("handle").value<QQuickItem*>();
    ASSERT_TRUE(handle);
    // The handle's centre runs from half its width to that distance from the far end, so the
    // travel is the slider's width less the handle's. At value v the centre lies at half a handle
    // + travel * v.
    const double travel = w - handle->width();
    const QPoint start = (left + QPointF(handle->width() / 2 + travel * 0.5, 0)).toPoint();
    // The small first move starts the drag and the rest carry it a quarter of the travel, from 0.5
    // to 0.75. The three moves have to end as one step.
    drag(start, {start + QPoint(4, 0), start + QPoint(int(travel * 0.125), 0), start + QPoint(int(std::lround(travel * 0.25)), 0)});
    EXPECT_EQ(steps(), 1u);
    // The tolerance takes up the rounding to whole pixels.
    EXPECT_NEAR(rig().output, 0.75, 0.02);
    EXPECT_EQ(item(QStringLiteral("outputText"))->property("text").toString(),
              QString::fromStdString(outputReadout(rig().output)));
}

TEST_F(PedalboardView, EveryTextFollowsTheLanguage) {
    show(3);
    // Going to English, back and to English again tests the change in both directions on one live
    // board.
    for (bool english : {true, false, true}) {
        language(english);
        scene->settle();
        const QStringList texts = quillmar::testing::visibleTexts(board());
        // The footswitch reads ON and OFF in both languages.
        const QStringList foreign = quillmar::testing::foreignTexts(texts, english, {QStringLiteral("ON"), QStringLiteral("OFF")});
        EXPECT_TRUE(foreign.isEmpty()) << english << ": " << foreign.join(" | ").toStdString();
    }
}

TEST_F(PedalboardView, Screens) {
    // Writes 3 skins * 2 languages * 2 chain lengths, 12 pictures, each named after its
    // combination. They are for looking at; nothing is compared here.
    for (const QString& skin : {QStringLiteral("classic"), QStringLiteral("candy"), QStringLiteral("sky")}) {
        for (bool english : {false, true}) {
            for (std::size_t pedals : {3u, 12u}) {
                language(english);
                show(pedals, skin);
                if (pedals == 3) {
                    // A card off, and the rig bypassed on the other pass.
                    Song s = studio->song();
                    // Set after show(), which would otherwise replace the rig with a fresh chain.
                    s.rig.pedals[1].on = false;
                    studio->setSong(s);
                    scene->settle(100);
                }
                quillmar::testing::save(scene->grab(), QStringLiteral("scenes-pedalboard-%1-%2-%3")
                                                           .arg(skin, english ? "en" : "zh")
                                                           .arg(pedals));
                // Dropped here so that the next show() does not build its scene while this one is
                // still open.
                scene.reset();
            }
        }
    }
    language(false);
    show(3, QStringLiteral("classic"));
    click(item(QStringLiteral("bypass")));
    quillmar::testing::save(scene->grab(), QStringLiteral("scenes-pedalboard-bypassed"));
}

}  // namespace
}  // namespace quillmar::scenes
