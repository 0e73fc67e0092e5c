// Every panel follows a skin or language chosen while it is shown: after the change it looks and reads as
// the same panel opened afresh, and each language shows only its own texts.
#include <gtest/gtest.h>

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <memory>

#include "desk/Desk3.h"
#include "desk/fake/FakeDeskServices3.h"
#include "document/Opus.h"
#include "frame/MotionTable3.h"
#include "support/Looks.h"
#include "support/Screens.h"

namespace quillmar::panels {
namespace {

using quillmar::testing::utf8;

// Pre-order walk over the visual tree: the item itself is tested first, then each child's subtree,
// and the first match wins. The result is null when nothing carries the name. The starting item
// must not be null, because its name is read straight away.
QQuickItem* search(QQuickItem* item, const QString& name) {
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = search(child, name)) return found;
    return nullptr;
}

struct Sized {
    const char* view;
    int width;
    int height;
};
// Order matters here: the plug-in test below picks the wide tone panel as panels[4], so an entry
// inserted before it would send that test to another view. The tone panel is listed twice to cover
// a wide and a small size.
const Sized panels[] = {{"Mixer3", 900, 268},       {"RoomPanel3", 900, 330}, {"MasterPanel3", 900, 330},
                        {"TempoPanel3", 900, 200},  {"TonePanel3", 940, 260}, {"TonePanel3", 520, 200}};

// The second track is a copy of the opus's first one, so it needs its own id. The list is copied,
// extended and set back as a whole.
document::Opus twoTracks() {
    document::Opus opus;
    auto parts = *opus.parts;
    document::Part3 second = parts.front();
    second.id = Uuid::make();
    second.instrument = 7;
    second.name = "古筝";
    parts.push_back(second);
    opus.parts.set(parts);
    return opus;
}

struct Shown {
    QQuickView view;
    // The view keeps a plain pointer to the desk, so the desk must outlive it. Initial properties
    // only reach the root object if they are set before setSource creates it. QML load errors
    // become test failures, and the wait runs the event loop so that the window can be drawn
    // before anyone grabs it.
    Shown(desk::Desk3& desk, const Sized& panel, const char* skin) {
        view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        view.setResizeMode(QQuickView::SizeViewToRootObject);
        view.setInitialProperties({{QStringLiteral("skin"), QString::fromLatin1(skin)},
                                   {QStringLiteral("view"), QString::fromLatin1(panel.view)},
                                   {QStringLiteral("viewWidth"), panel.width},
                                   {QStringLiteral("viewHeight"), panel.height},
                                   {QStringLiteral("desk"), QVariant::fromValue<QObject*>(&desk)}});
        view.setSource(QUrl::fromLocalFile(QStringLiteral(QUILLMAR_PANELS_QML "/PanelSheet.qml")));
        for (const auto& error : view.errors()) ADD_FAILURE() << error.toString().toStdString();
        view.show();
        QTest::qWait(250);
    }
    QQuickItem* root() const { return view.rootObject(); }
};

TEST(PanelLooks, ASkinChosenWhileShownRecoloursEveryPanel) {
    // The motion table is shared by the whole process, so the flag is put back at the end of the
    // test.
    frame::MotionTable3::shared()->setReduced(true);
    const quillmar::testing::English language(false);
    desk::testing::FakeDeskServices3 fakes;
    desk::Desk3 desk(twoTracks(), fakes.services());
    const std::pair<const char*, const char*> changes[] = {{"classic", "sky"}, {"candy", "mint"}, {"rose", "candyPink"}};
    for (const Sized& panel : panels) {
        for (auto [from, to] : changes) {
            // Both windows show the same desk at the same size. One starts in the old skin and is
            // switched, the other starts in the new skin, so a difference between the two grabs
            // comes from the switch.
            Shown switched(desk, panel, from);
            switched.root()->setProperty("skin", QString::fromLatin1(to));
            QTest::qWait(300);
            const QImage after = switched.view.grabWindow();
            Shown fresh(desk, panel, to);
            const QImage expected = fresh.view.grabWindow();
            const double share = quillmar::testing::changedShare(after, expected);
            EXPECT_LT(share, 0.001) << panel.view << " " << panel.width << ": " << from << " → " << to;
            // The image pair is kept only for a failing combination.
            if (share >= 0.001) {
                quillmar::testing::save(after, QStringLiteral("panel-switched-%1-%2-%3").arg(panel.view, from, to));
                quillmar::testing::save(expected, QStringLiteral("panel-fresh-%1-%2").arg(panel.view, to));
            }
        }
    }
    frame::MotionTable3::shared()->setReduced(false);
}

TEST(PanelLooks, EachLanguageShowsItsOwnTextsAlsoAfterASwitch) {
    desk::testing::FakeDeskServices3 fakes;
    desk::Desk3 desk(twoTracks(), fakes.services());
    for (const Sized& panel : panels) {
        for (bool english : {false, true}) {
            // The panel opens in the opposite language first, so the texts read below have gone
            // through a live switch.
            frame::StudioLanguage::shared().setEnglish(!english);
            Shown switched(desk, panel, "sky");
            frame::StudioLanguage::shared().setEnglish(english);
            QTest::qWait(200);
            const QStringList after = quillmar::testing::visibleTexts(switched.root());
            EXPECT_EQ(utf8(quillmar::testing::foreignTexts(after, english)), std::vector<std::string>())
                << panel.view << (english ? " in English" : " in Chinese");
            // Finding no foreign text would also hold for a panel that lost its labels, so the
            // switched texts are compared with those of a panel opened in the target language.
            Shown fresh(desk, panel, "sky");
            EXPECT_EQ(utf8(quillmar::testing::missing(quillmar::testing::visibleTexts(fresh.root()), after)), std::vector<std::string>())
                << panel.view;
        }
    }
    frame::StudioLanguage::shared().setEnglish(false);
}

// The tone panel names the plug-ins this platform hosts.
TEST(PanelLooks, TheTonePanelOffersLV2PlugIns) {
    desk::testing::FakeDeskServices3 fakes;
    desk::Desk3 desk(twoTracks(), fakes.services());
    for (bool english : {false, true}) {
        const quillmar::testing::English language(english);
        Shown shown(desk, panels[4], "candy");
        auto* pad = search(shown.root(), QStringLiteral("tone.audioUnits"));
        ASSERT_NE(pad, nullptr);
        EXPECT_EQ(pad->property("text").toString(), english ? QStringLiteral("LV2 plug-ins") : QStringLiteral("LV2 插件"));
    }
}

}  // namespace
}  // namespace quillmar::panels
