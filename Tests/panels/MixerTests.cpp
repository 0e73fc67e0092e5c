/*
 * Tests the mixer from its track arithmetic up to the shown view. The first tests call the strip
 * functions on bare tracks; the later ones open the panel on a desk with fake services and act
 * through its state object or by invoking QML signals and methods. Results are read back from the
 * desk's current score, the undo ledger, the rebuild counter or the item tree. The interface
 * language is shared by all tests, so each view test sets it at the start and ends by putting it
 * back to Chinese.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <functional>

#include "desk/Desk3.h"
#include "desk/fake/FakeDeskServices3.h"
#include "frame/StudioLanguage.h"
#include "panels/Mixer3.h"
#include "support/DeskSheet.h"
#include "support/Fits.h"
#include "support/Screens.h"

namespace quillmar::panels {
namespace {

using document::Knot3;
using document::Opus;
using document::Part3;

// Puts one point per value at positions 0, 1, 2 and so on, joined linearly. An empty list still
// creates the lane, which the empty-lane check below relies on.
Part3 withCurve(std::string lane, std::vector<double> values) {
    Part3 p;
    std::vector<Knot3> points;
    for (std::size_t i = 0; i < values.size(); ++i) points.push_back({static_cast<double>(i), values[i], "linear"});
    p.curves.edit()[lane] = points;
    return p;
}

// The lane must exist on the track, since the lookup result is used without a check.
std::vector<double> valuesOf(const Part3& p, std::string_view lane) {
    std::vector<double> out;
    for (const auto& k : p.curves->find(lane)->second) out.push_back(k.value);
    return out;
}

TEST(Strip3, OffsetMovesTheWholeCurveAndPointsStayAtTheirBounds) {
    Part3 p = withCurve("pan", {0.9, -0.5});
    p.pan = 0;
    // Setting a new base value shifts each point by the same difference, here 0.3. The first point
    // would reach 1.2 and stops at 1.0, the second goes from -0.5 to -0.2.
    Strip3::set(p, "pan", &Part3::pan, 0.3);
    EXPECT_EQ(p.pan, 0.3);
    EXPECT_EQ(valuesOf(p, "pan")[0], 1.0);
    EXPECT_NEAR(valuesOf(p, "pan")[1], -0.2, 1e-12);
    // Going back shifts by -0.3 from the stored points, not from the original ones. The point that
    // was held at 1.0 lands on 0.7 instead of its first value 0.9, while the second returns to
    // -0.5.
    Strip3::set(p, "pan", &Part3::pan, 0);
    EXPECT_NEAR(valuesOf(p, "pan")[0], 0.7, 1e-12);
    EXPECT_NEAR(valuesOf(p, "pan")[1], -0.5, 1e-12);

    Part3 v = withCurve("volume", {1.4});
    v.volume = 1;
    // Volume has a different upper bound: 1.4 plus 0.3 would be 1.7 and is held at 1.5.
    Strip3::set(v, "volume", &Part3::volume, 1.3);
    EXPECT_EQ(valuesOf(v, "volume")[0], 1.5);

    // An empty lane is not automated and not offset.
    Part3 e = withCurve("sendA", {});
    EXPECT_FALSE(Strip3::curve(e, "sendA"));
    Strip3::set(e, "sendA", &Part3::sendA, 0.9);
    EXPECT_TRUE(e.curves->find("sendA")->second.empty());
    EXPECT_EQ(Strip3::laneRange("pitch"), (std::pair<double, double>{-24, 24}));
    EXPECT_EQ(Strip3::laneRange("sendB"), (std::pair<double, double>{0, 1}));
}

TEST(Strip3, SidechainKeys) {
    Part3 a, b;
    a.id = Uuid::make();
    b.id = Uuid::make();
    a.name = "Lead";
    b.name = "鼓";
    EXPECT_EQ(Strip3::keyName(a, {a, b}, false), "关闭");
    EXPECT_EQ(Strip3::keyName(a, {a, b}, true), "Off");
    // Choosing a key for a track that had none also brings the ducking amount to 0.4. An amount
    // set by hand survives both choosing the same key again and removing the key, as the 0.7 below
    // shows.
    Strip3::choose(a, b.id);
    EXPECT_EQ(a.ducking, 0.4);
    EXPECT_EQ(Strip3::keyName(a, {a, b}, false), "鼓");
    a.ducking = 0.7;
    Strip3::choose(a, b.id);
    EXPECT_EQ(a.ducking, 0.7);
    Strip3::choose(a, std::nullopt);
    EXPECT_FALSE(a.sidechain);
    EXPECT_EQ(a.ducking, 0.7);
    // A stale key names no track: "Off".
    a.sidechain = Uuid::make();
    EXPECT_EQ(Strip3::keyName(a, {a, b}, true), "Off");
}

// The first track gets its pan curve before it is copied, so the copies have their curves cleared.
// Only "Lead" ends up automated, while "Bass" and "Pad" have fresh ids and instruments 6 and 7.
Opus threeTracks() {
    Opus opus;
    auto parts = *opus.parts;
    parts.front().name = "Lead";
    parts.front().curves.edit()["pan"] = {{0, 0.9, "linear"}, {4, -0.5, "linear"}};
    for (int i = 0; i < 2; ++i) {
        Part3 p = parts.front();
        p.id = Uuid::make();
        p.name = i == 0 ? "Bass" : "Pad";
        p.instrument = 6 + i;
        p.curves.set({});
        parts.push_back(p);
    }
    opus.parts.set(parts);
    return opus;
}

// Hosts the mixer in the panel sheet. The narrow form uses a lower sheet and hands its flag to the
// panel through the extra map; the width is chosen separately by the caller. The desk is passed by
// reference and must outlive the sheet.
struct Shown : quillmar::testing::DeskSheet<MixerState3> {
    Shown(desk::Desk3& desk, const char* skin, bool narrow, int width = 900)
        : DeskSheet(QStringLiteral(QUILLMAR_PANELS_QML "/PanelSheet.qml"), desk,
                    {{QStringLiteral("skin"), QString::fromLatin1(skin)},
                     {QStringLiteral("viewWidth"), width},
                     {QStringLiteral("viewHeight"), narrow ? 214 : 268},
                     {QStringLiteral("extra"), QVariantMap{{QStringLiteral("narrow"), narrow}}}}) {}
};

// The expected ledger size grows with each action: 1 after pan, 2 after the band, 4 after mute and
// solo, 5 after the key, 7 after the ducking amount and the removal of the key. Repeated or
// unusable requests in between must leave it as it is.
TEST(MixerView, EveryActionIsOneStepOnARealDeskAndOnlyRevisionFocusLayoutOrLanguageRebuild) {
    frame::StudioLanguage::shared().setEnglish(false);
    desk::testing::FakeDeskServices3 fakes;
    desk::Desk3 desk(threeTracks(), fakes.services());
    Shown shown(desk, "classic", false);
    ASSERT_NE(shown.state, nullptr);
    auto* mixer = shown.state;
    ASSERT_EQ(mixer->strips().size(), 3);
    // The track list is looked up again on every call, because a commit may replace the score's
    // list and a reference kept from before would no longer show the current one.
    const auto& parts = [&]() -> const std::vector<Part3>& { return *desk.session().current().score.parts; };
    const auto id = [&](int i) { return QString::fromStdString(parts()[static_cast<std::size_t>(i)].id.text()); };
    const auto undos = [&] { return desk.session().commands().ledger.past.size(); };
    const auto start = undos();

    mixer->setPan(id(0), 0.3);
    EXPECT_EQ(undos(), start + 1);
    EXPECT_EQ(parts()[0].pan, 0.3);
    // The pan move of 0.3 carries the first curve point from 0.9 to the bound 1.0. The band change
    // that follows must leave that point alone, which is why it is checked twice.
    EXPECT_EQ(parts()[0].curves->at("pan")[0].value, 1.0);
    mixer->setBand(id(0), 1, -3.5);
    EXPECT_EQ(parts()[0].midDB, -3.5);
    EXPECT_EQ(parts()[0].curves->at("pan")[0].value, 1.0);
    EXPECT_EQ(undos(), start + 2);
    mixer->toggleMute(id(1));
    mixer->toggleSolo(id(1));
    EXPECT_TRUE(parts()[1].mute);
    EXPECT_TRUE(parts()[1].solo);
    EXPECT_EQ(undos(), start + 4);
    mixer->chooseKey(id(2), id(1));
    EXPECT_EQ(parts()[2].sidechain, parts()[1].id);
    EXPECT_EQ(parts()[2].ducking, 0.4);
    EXPECT_EQ(undos(), start + 5);
    // Choosing the current key again records nothing.
    mixer->chooseKey(id(2), id(1));
    EXPECT_EQ(undos(), start + 5);
    mixer->setDucking(id(2), 0.25);
    EXPECT_EQ(parts()[2].ducking, 0.25);
    mixer->chooseKey(id(2), QString());
    EXPECT_FALSE(parts()[2].sidechain);
    EXPECT_EQ(parts()[2].ducking, 0.25);
    EXPECT_EQ(undos(), start + 7);
    // A track that is gone, or an id that is not one, changes nothing.
    mixer->setVolume(QString::fromStdString(Uuid::make().text()), 0.5);
    mixer->setVolume(QStringLiteral("not an id"), 0.5);
    EXPECT_EQ(undos(), start + 7);
    // Undo takes back exactly the last step.
    desk.history(false);
    // The last recorded step removed the key. The two volume calls on unknown ids came later but
    // left no step, so undo brings the key back.
    EXPECT_TRUE(parts()[2].sidechain);

    // Rebuilds: none on seeks or hints; one on focus, layout, language and revision.
    auto builds = mixer->builds();
    desk.seek(2);
    desk.setHintValue(QStringLiteral("hint"));
    // From here the expected count is advanced before each comparison, so each change must cause
    // exactly one rebuild. A change that rebuilds twice fails just like one that does not rebuild.
    EXPECT_EQ(mixer->builds(), builds);
    mixer->focus(id(2));
    EXPECT_EQ(mixer->builds(), ++builds);
    EXPECT_EQ(mixer->focusIndex(), 2);
    mixer->setNarrow(true);
    EXPECT_EQ(mixer->builds(), ++builds);
    mixer->setEnglish(true);
    EXPECT_EQ(mixer->builds(), ++builds);
    mixer->setVolume(id(0), 0.5);
    EXPECT_EQ(mixer->builds(), ++builds);
}

TEST(MixerView, TheNarrowStripsDetailsPopoverHoldsTheWideControlsAndStaysOpenAcrossACommit) {
    frame::StudioLanguage::shared().setEnglish(true);
    desk::testing::FakeDeskServices3 fakes;
    desk::Desk3 desk(threeTracks(), fakes.services());
    Shown shown(desk, "sky", true, 420);
    ASSERT_NE(shown.state, nullptr);
    auto* item = shown.hosted();
    ASSERT_NE(item, nullptr);
    // The strips are the list's delegates: visual children, not QObject children.
    std::function<QObject*(QObject*, const QString&)> search = [&](QObject* at, const QString& name) -> QObject* {
        if (at->objectName() == name) return at;
        for (QObject* child : at->children())
            if (QObject* found = search(child, name)) return found;
        // Visual children owned by another object are the ones the loop above cannot reach. Those
        // owned by this item are skipped, as they have already been searched.
        if (auto* quick = qobject_cast<QQuickItem*>(at))
            for (QQuickItem* child : quick->childItems())
                if (child->parent() != at)
                    if (QObject* found = search(child, name)) return found;
        return nullptr;
    };
    const auto find = [&](const QString& name) { return search(item, name); };
    QObject* details = find(QStringLiteral("mixer.details.1"));
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->property("text").toString(), QStringLiteral("Details"));
    // Invoking the clicked signal runs the button's handler without needing a mouse position; the
    // wait then gives the popover time to open.
    QMetaObject::invokeMethod(details, "clicked");
    QTest::qWait(150);
    QObject* popover = find(QStringLiteral("mixer.popover.1"));
    ASSERT_NE(popover, nullptr);
    EXPECT_TRUE(popover->property("visible").toBool());
    EXPECT_EQ(popover->property("width").toDouble(), 170);
    // The wide strip's controls are in it: the send dials and the sidechain block.
    EXPECT_NE(find(QStringLiteral("mixer.popover.pan.1")), nullptr);
    quillmar::testing::save(shown.view.grabWindow(), QStringLiteral("panels-mixer-narrow-details-sky-en"));

    // A commit rebuilds the strips; the popover of that track opens again.
    const auto& parts = *desk.session().current().score.parts;
    shown.state->setPan(QString::fromStdString(parts[1].id.text()), -0.4);
    QTest::qWait(150);
    // The popover is looked up again because the rebuilt strip has new items, and the pointer from
    // before the commit may no longer be valid.
    popover = find(QStringLiteral("mixer.popover.1"));
    ASSERT_NE(popover, nullptr);
    EXPECT_TRUE(popover->property("visible").toBool());
    QMetaObject::invokeMethod(popover, "close");
    // Closing must also clear the panel's record of the expanded track, otherwise the next rebuild
    // would open the popover again. The value is polled, as it may change only after the close
    // call has returned.
    EXPECT_TRUE(QTest::qWaitFor([&] { return item->property("expanded").toString().isEmpty(); }, quillmar::testing::patience))
        << item->property("expanded").toString().toStdString();
    frame::StudioLanguage::shared().setEnglish(false);
}

// The details popover of a narrow strip holds its controls whole, the sidechain slider last, at the sizes
// the dock gives the mixer.
TEST(MixerView, TheDetailsPopoverShowsItsSidechainSliderWhole) {
    for (bool english : {true, false}) {
        frame::StudioLanguage::shared().setEnglish(english);
        // The dock at the default window, at its least height, and the landscape window's; the window's
        // other regions stand above it.
        struct Size { int w, h, above; };
        // Every size gets its own desk and sheet, so no popover or focus carries over from the
        // previous one.
        for (auto [w, h, above] : std::vector<Size>{{1352, 385, 480}, {1352, 204, 300}, {972, 240, 220}}) {
            desk::testing::FakeDeskServices3 fakes;
            Opus opus = threeTracks();
            opus.parts.edit()[1].sidechain = opus.parts->front().id;  // the slider is live
            desk::Desk3 desk(opus, fakes.services());
            quillmar::testing::DeskSheet<MixerState3> shown(
                QStringLiteral(QUILLMAR_PANELS_QML "/PanelSheet.qml"), desk,
                {{QStringLiteral("skin"), QStringLiteral("candy")}, {QStringLiteral("viewWidth"), w},
                 {QStringLiteral("viewHeight"), h}, {QStringLiteral("above"), above},
                 {QStringLiteral("extra"), QVariantMap{{QStringLiteral("narrow"), true}}}});
            ASSERT_NE(shown.state, nullptr);
            QQuickItem* item = shown.hosted();
            QQuickItem* details = quillmar::testing::itemNamed(item, QStringLiteral("mixer.details.1"));
            ASSERT_NE(details, nullptr);
            QMetaObject::invokeMethod(details, "clicked");
            QTest::qWait(150);
            auto* popover = details->findChild<QObject*>(QStringLiteral("mixer.popover.1"));
            ASSERT_NE(popover, nullptr);
            ASSERT_TRUE(popover->property("visible").toBool());
            auto* frame = popover->property("background").value<QQuickItem*>();
            ASSERT_NE(frame, nullptr);
            // The popover's background serves as its visible frame. The search starts at the
            // background's parent, because the controls sit beside the background and not inside
            // it.
            QQuickItem* slider = quillmar::testing::itemNamed(frame->parentItem(), QStringLiteral("mixer.popover.ducking.1"));
            ASSERT_NE(slider, nullptr);
            // An empty text means that nothing is cut off. The slider is measured against the
            // popover's frame first, then the frame itself is checked, since a whole slider in a
            // cut-off popover would still be partly hidden.
            EXPECT_EQ(quillmar::testing::clipped(slider, frame), "") << w << "x" << h << (english ? " en" : " zh");
            EXPECT_EQ(quillmar::testing::clipped(frame), "") << w << "x" << h;
            if (w == 972 && english) quillmar::testing::save(shown.view.grabWindow(), QStringLiteral("panels-mixer-details-fit"));
        }
        // The wide strips hold the same slider inside their own frame.
        desk::testing::FakeDeskServices3 fakes;
        desk::Desk3 desk(threeTracks(), fakes.services());
        Shown wide(desk, "candy", false, 1352);
        ASSERT_NE(wide.state, nullptr);
        for (int strip = 0; strip < 3; ++strip) {
            QQuickItem* slider = quillmar::testing::itemNamed(wide.hosted(), QStringLiteral("mixer.ducking.%1").arg(strip));
            ASSERT_NE(slider, nullptr);
            QQuickItem* frame = slider;
            // Climbs from the slider to the nearest enclosing rectangle, which counts as the
            // strip's frame. If there is none on the way, it stops at the item directly below the
            // row, so the slider is never measured against the whole row.
            while (frame && frame->parentItem() && frame->parentItem()->objectName() != QStringLiteral("mixer.row") &&
                   !frame->inherits("QQuickRectangle"))
                frame = frame->parentItem();
            EXPECT_EQ(quillmar::testing::clipped(slider, frame), "") << strip;
        }
    }
    frame::StudioLanguage::shared().setEnglish(false);
}

// Saves twelve images, from three skins, two languages and two widths, with names such as
// panels-mixer-narrow-sky-en.png. Only the saving is checked; the pictures are not compared with
// anything.
TEST(MixerView, Screens) {
    QDir folder(QStringLiteral(QUILLMAR_SCREENS));
    ASSERT_TRUE(folder.mkpath(QStringLiteral(".")));
    for (const char* skin : {"classic", "candy", "sky"}) {
        for (bool english : {false, true}) {
            frame::StudioLanguage::shared().setEnglish(english);
            desk::testing::FakeDeskServices3 fakes;
            Opus opus = threeTracks();
            desk::Desk3 desk(std::move(opus), fakes.services());
            for (bool narrow : {false, true}) {
                Shown shown(desk, skin, narrow, narrow ? 420 : 900);
                ASSERT_NE(shown.state, nullptr);
                const QString name = QStringLiteral("panels-mixer%1-%2-%3.png")
                                         .arg(narrow ? QStringLiteral("-narrow") : QString(), QString::fromLatin1(skin),
                                              english ? QStringLiteral("en") : QStringLiteral("zh"));
                EXPECT_TRUE(shown.view.grabWindow().save(folder.filePath(name)));
            }
        }
    }
    frame::StudioLanguage::shared().setEnglish(false);
}

}  // namespace
}  // namespace quillmar::panels
