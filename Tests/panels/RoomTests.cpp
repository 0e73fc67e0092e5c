/*
 * Checks room cues and the hall returns' impulse responses in three ways: as static rules on a
 * bare Opus, through the state object of a loaded sheet, and by clicks and keys on the real QML.
 * The view tests act through Shown and read the outcome back from the desk's current score, not
 * from the panel alone. The length of the undo ledger tells a recorded edit from a refused one or
 * a plain seek. The interface language is shared by the whole process, so each view test sets it
 * before it builds its sheet.
 */
#include <gtest/gtest.h>

#include <functional>

#include <QDir>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include "desk/Desk3.h"
#include "desk/fake/FakeDeskServices3.h"
#include "frame/StudioLanguage.h"
#include "panels/RoomPanel3.h"
#include "support/DeskSheet.h"

namespace quillmar::panels {
namespace {

using document::Opus;
using document::RoomCue3;

TEST(Room3, CueLabelsAndWritingAndRemovingCues) {
    // The percentage is cut, not rounded: 35.5 shows as 35, and 99.9 below shows as 99, so 100%
    // appears only for a full mix.
    EXPECT_EQ(Room3::cueLabel(3, 0.355, true), "Bar 3  ·  35%");
    EXPECT_EQ(Room3::cueLabel(3, 0.355, false), "第 3 小节  ·  35%");
    EXPECT_EQ(Room3::cueLabel(1, 0.999, true), "Bar 1  ·  99%");

    Opus opus;
    // The cues below start with default halls, so a mix of 0.3 in one of them can only have come
    // from return A.
    opus.halls[0].mix = 0.3;
    opus.rooms.set({RoomCue3{4, {}}, RoomCue3{8, {}}});
    // Within 1e-5 of an existing cue: exactly one cue stays there, holding return A as it is now.
    Room3::writeA(opus, 4.000001);
    ASSERT_EQ(opus.rooms->size(), 2u);
    // The beat is overwritten along with the hall, so no cue stands at exactly 4 any more; the
    // first remove below relies on that.
    EXPECT_EQ((*opus.rooms)[0].beat, 4.000001);
    EXPECT_EQ((*opus.rooms)[0].hall.mix, 0.3);
    opus.halls[0].enabled = false;
    // Nothing lies near beat 2, so this inserts a cue, and it must land before 4.000001 to keep
    // the list in beat order.
    Room3::writeA(opus, 2);
    ASSERT_EQ(opus.rooms->size(), 3u);
    EXPECT_EQ((*opus.rooms)[0].beat, 2.0);
    EXPECT_FALSE((*opus.rooms)[0].hall.enabled);
    // Remove matches the exact beat only.
    Room3::remove(opus, 4);
    EXPECT_EQ(opus.rooms->size(), 3u);
    Room3::remove(opus, 4.000001);
    EXPECT_EQ(opus.rooms->size(), 2u);
    EXPECT_EQ((*opus.rooms)[1].beat, 8.0);

    // A preset empties the return's impulse response.
    opus.impulses[1] = Bytes(std::string("RIFF"));
    Room3::preset(opus, 1, 2);
    EXPECT_TRUE(opus.impulses[1].empty());
    EXPECT_EQ(opus.halls[1], Hall::presets()[2].hall);
}

// Hosts RoomPanel3 at 980 × 330 in the given skin. The desk comes in by reference, so a test
// declares it before its Shown; destruction then takes the sheet down first.
struct Shown : quillmar::testing::DeskSheet<RoomState3> {
    Shown(desk::Desk3& desk, const char* skin)
        : DeskSheet(QStringLiteral(QUILLMAR_PANELS_QML "/PanelSheet.qml"), desk,
                    {{QStringLiteral("skin"), QString::fromLatin1(skin)},
                     {QStringLiteral("view"), QStringLiteral("RoomPanel3")},
                     {QStringLiteral("viewWidth"), 980},
                     {QStringLiteral("viewHeight"), 330}}) {}
};

TEST(RoomView, EachChangeIsOneStepAndTheHallResponseIsCheckedFirst) {
    frame::StudioLanguage::shared().setEnglish(false);
    desk::testing::FakeDeskServices3 fakes;
    desk::Desk3 desk(Opus{}, fakes.services());
    Shown shown(desk, "classic");
    ASSERT_NE(shown.state, nullptr);
    auto* room = shown.state;
    // Fetches the current score anew on each call, so every check sees the latest commit; the
    // explicit return type keeps it a reference instead of a copy of the project.
    const auto& score = [&]() -> const Opus& { return desk.session().current().score; };
    const auto undos = [&] { return desk.session().commands().ledger.past.size(); };
    const auto start = undos();
    ASSERT_TRUE(room->hallIRAvailable()) << "run ./setup.sh";

    room->hallIR(1);
    EXPECT_FALSE(score().impulses[1].empty());
    EXPECT_TRUE(score().impulses[0].empty());
    EXPECT_EQ(undos(), start + 1);
    EXPECT_TRUE(room->returns()[1].toMap()[QStringLiteral("ir")].toBool());
    // Loading the preset and dropping the response form one step: a single undo would bring both
    // back.
    room->choosePreset(1, 0);
    EXPECT_TRUE(score().impulses[1].empty());
    EXPECT_EQ(undos(), start + 2);

    room->setValue(0, QStringLiteral("mix"), 0.47);
    EXPECT_EQ(score().halls[0].mix, 0.47);
    EXPECT_EQ(undos(), start + 3);
    // Out of range: the desk refuses, the project stays, and the message is the desk's.
    room->setValue(0, QStringLiteral("decay"), 1.5);
    EXPECT_NE(score().halls[0].decay, 1.5);
    EXPECT_EQ(undos(), start + 3);
    EXPECT_FALSE(desk.errorValue().isEmpty());

    // The cue is written at the playhead. Beat 4 opens the second 4/4 bar, and the mix of 0.47 set
    // above gives the label's 47%. The seek itself records nothing, so the count grows by one
    // only.
    desk.seek(4);
    room->writeA();
    ASSERT_EQ(score().rooms->size(), 1u);
    EXPECT_EQ(undos(), start + 4);
    EXPECT_EQ(room->cues()[0].toMap()[QStringLiteral("label")].toString(), QStringLiteral("第 2 小节  ·  47%"));
    // Pressing the label of a cue that equals return A seeks and records nothing.
    desk.seek(0);
    // The argument is the cue's beat, not its index; the only cue has index 0 and beat 4.
    room->pressCue(4);
    EXPECT_EQ(desk.cursor(), 4.0);
    EXPECT_EQ(undos(), start + 4);
    room->removeCue(4);
    EXPECT_TRUE(score().rooms->empty());
    EXPECT_EQ(undos(), start + 5);

    // Asking for a file only raises the desk's import request: kind names the return, "A" for 0
    // and "B" for 1.
    room->importIR(0);
    EXPECT_EQ(desk.kind, "A");
    EXPECT_TRUE(desk.importing());
}

// Each return's Enable is the frame's switch: a click and Space (reached by Tab) turn the hall off and on;
// its impulse buttons are the frame's panel buttons.
TEST(RoomView, EnableAndTheImpulseButtonsAreTheFramesByMouseAndKeys) {
    frame::StudioLanguage::shared().setEnglish(true);
    desk::testing::FakeDeskServices3 fakes;
    desk::Desk3 desk(Opus{}, fakes.services());
    Shown shown(desk, "candy");
    ASSERT_NE(shown.state, nullptr);
    // By the visual tree: the returns are delegates, made again when a return changes.
    std::function<QQuickItem*(QQuickItem*)> search = [&](QQuickItem* from) -> QQuickItem* {
        if (from->objectName() == QStringLiteral("room.enable.0")) return from;
        for (QQuickItem* child : from->childItems())
            if (QQuickItem* found = search(child)) return found;
        return nullptr;
    };
    QQuickItem* toggle = search(shown.view.rootObject());
    ASSERT_NE(toggle, nullptr);
    EXPECT_FALSE(toggle->inherits("QQuickSwitch")) << "a stock switch";
    EXPECT_EQ(toggle->property("text").toString(), QStringLiteral("Enable"));
    const bool before = desk.session().current().score.halls[0].enabled;
    // mouseClick expects window coordinates, which for a QQuickView are those of the scene, so the
    // item's centre is mapped first.
    const QPointF centre = toggle->mapToScene(QPointF(toggle->width() / 2, toggle->height() / 2));
    QTest::mouseClick(&shown.view, Qt::LeftButton, {}, centre.toPoint());
    QTest::qWait(50);
    EXPECT_EQ(desk.session().current().score.halls[0].enabled, !before) << "the click";
    // The change may have rebuilt the delegate while the events ran, leaving the old pointer
    // dangling, so the switch is looked up again before it is used.
    toggle = search(shown.view.rootObject());
    ASSERT_NE(toggle, nullptr);
    // Focus is dropped first, so that it comes in anew with the Tab reason whatever the click left
    // behind.
    toggle->setFocus(false);
    toggle->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(&shown.view, Qt::Key_Space);
    QTest::qWait(50);
    EXPECT_EQ(desk.session().current().score.halls[0].enabled, before) << "Space";

    // The impulse buttons are the frame's panel buttons too: the hall's IR in, out again, a file asked for.
    const auto press = [&](const char* name) {
        std::function<QQuickItem*(QQuickItem*)> named = [&](QQuickItem* from) -> QQuickItem* {
            // Unlike the search above, this passes over hidden items of the same name, which could
            // not take the click.
            if (from->objectName() == QLatin1String(name) && from->isVisible()) return from;
            for (QQuickItem* child : from->childItems())
                if (QQuickItem* found = named(child)) return found;
            return nullptr;
        };
        QQuickItem* button = named(shown.view.rootObject());
        // A failed ASSERT leaves only this lambda; the test goes on to the checks after the press.
        ASSERT_NE(button, nullptr) << name;
        EXPECT_FALSE(button->inherits("QQuickButton")) << name << " is a stock button";
        QTest::mouseClick(&shown.view, Qt::LeftButton, {},
                          button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
        QTest::qWait(50);
    };
    ASSERT_TRUE(shown.state->hallIRAvailable()) << "run ./setup.sh";
    press("room.hallIR.0");
    EXPECT_FALSE(desk.session().current().score.impulses[0].empty());
    press("room.clearIR.0");
    EXPECT_TRUE(desk.session().current().score.impulses[0].empty());
    press("room.importIR.1");
    EXPECT_EQ(desk.kind, "B");
    EXPECT_TRUE(desk.importing());
    frame::StudioLanguage::shared().setEnglish(false);
}

TEST(RoomView, Screens) {
    QDir folder(QStringLiteral(QUILLMAR_SCREENS));
    // Creating the path "." makes the folder itself, parents included; saving a picture would not
    // create it.
    ASSERT_TRUE(folder.mkpath(QStringLiteral(".")));
    for (const char* skin : {"classic", "candy", "sky"}) {
        for (bool english : {false, true}) {
            frame::StudioLanguage::shared().setEnglish(english);
            desk::testing::FakeDeskServices3 fakes;
            Opus opus;
            // One cue equals return A and the other does not, so each picture holds both cases.
            opus.rooms.set({RoomCue3{4, opus.halls[0]}, RoomCue3{12, Hall::presets()[3].hall}});
            desk::Desk3 desk(std::move(opus), fakes.services());
            Shown shown(desk, skin);
            ASSERT_NE(shown.state, nullptr);
            shown.state->hallIR(1);
            QTest::qWait(200);
            EXPECT_TRUE(shown.view.grabWindow().save(folder.filePath(
                QStringLiteral("panels-room-%1-%2.png").arg(QString::fromLatin1(skin), english ? QStringLiteral("en") : QStringLiteral("zh")))));
        }
    }
    // Puts the shared language back for tests that run later in the same process.
    frame::StudioLanguage::shared().setEnglish(false);
}

}  // namespace
}  // namespace quillmar::panels
