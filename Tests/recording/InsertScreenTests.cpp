/*
 * Photographs the insert sheet as the window shows it, for four states, three skins and two
 * languages, 24 pictures in all. Each round builds its own desk and view, hands the desk to the
 * QML sheet, and reaches the panel object through the item that the sheet's host loads. The test
 * then drives that object directly, waits until it has settled and saves the window. Beyond the
 * few checks on the way, the pictures are there to be looked at and are not compared with
 * anything.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <memory>

#include "desk/Desk3.h"
#include "desk/fake/FakeDeskServices3.h"
#include "engine/PluginSupport.h"
#include "engine/Plugins3.h"
#include "frame/StudioLanguage.h"
#include "recording/InsertPanel3.h"

namespace quillmar::recording {
namespace {

namespace Plugins3 = engine::Plugins3;

// The registered sheet over a real desk and the installed plug-ins: both slots loaded, a failed load and a
// scan in progress, in three skins and both languages.
TEST(InsertScreens, TheRegisteredSheetInEveryState) {
    (void)testing::lv2SystemPath;
    QDir folder(QStringLiteral(QUILLMAR_SCREENS));
    ASSERT_TRUE(folder.mkpath(QStringLiteral(".")));
    const std::string amp = Plugins3::encode("http://plugin.org.uk/swh-plugins/amp");
    const std::string piano = Plugins3::encode(testing::mdaPiano);
    struct Shot {
        const char* name;
        std::optional<std::string> au;
        std::optional<std::string> source;
        bool instrument;
    };
    for (const char* skin : {"classic", "candy", "rose"}) {
        for (bool english : {false, true}) {
            frame::StudioLanguage::shared().setEnglish(english);
            // The failed state comes from a stored id that no installed plug-in has, and the
            // scanning state from a track with both slots empty.
            for (const auto& shot : {Shot{"effect", amp + "?0=-6.0", {}, false}, Shot{"instrument", {}, piano, true},
                                     Shot{"failed", "urn:gone", {}, false}, Shot{"scanning", {}, {}, false}}) {
                desk::testing::FakeDeskServices3 fakes;
                document::Opus opus;
                auto part = opus.parts->front();
                part.au = shot.au;
                part.auInstrument = shot.source;
                opus.parts.set({part});
                desk::Desk3 desk(std::move(opus), fakes.services());
                QQuickView view;
                view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
                view.setResizeMode(QQuickView::SizeViewToRootObject);
                // Must come before setSource, which creates the sheet: the properties are then in
                // place when its bindings first run.
                view.setInitialProperties({{QStringLiteral("skin"), QString::fromLatin1(skin)},
                                           {QStringLiteral("desk"), QVariant::fromValue<QObject*>(&desk)}});
                view.setSource(QUrl::fromLocalFile(QStringLiteral(QUILLMAR_RECORDING_QML "/InsertSheet.qml")));
                for (const auto& error : view.errors()) ADD_FAILURE() << error.toString().toStdString();
                view.show();
                auto* host = view.rootObject()->findChild<QQuickItem*>(QStringLiteral("host"));
                ASSERT_NE(host, nullptr);
                // The host's item may appear after the view is shown, so the test waits for it
                // before reading its state.
                ASSERT_TRUE(QTest::qWaitFor([&] { return host->property("item").value<QQuickItem*>() != nullptr; }));
                auto* item = host->property("item").value<QQuickItem*>();
                EXPECT_EQ(item->objectName(), QStringLiteral("InsertPanel3"));
                auto* panel = item->property("state").value<InsertPanel3*>();
                ASSERT_NE(panel, nullptr);
                if (std::string_view(shot.name) == "scanning") {
                    // An hour keeps the time-out from replacing the scanning text. The picture is
                    // then taken about 50 ms after the scan started, without waiting for its end.
                    panel->scanLimit = std::chrono::hours(1);
                    panel->scan();
                    QTest::qWait(50);
                } else {
                    auto settled = [&] {
                        return !panel->loading() && !panel->status().starts_with("正在扫描") &&
                               !panel->status().starts_with("Scanning");
                    };
                    ASSERT_TRUE(QTest::qWaitFor(settled, 30000));
                    if (shot.instrument) {
                        // The sheet opens on the effect slot, so the stored instrument loads only
                        // after the switch and needs a wait of its own.
                        panel->setInstrument(true);
                        ASSERT_TRUE(QTest::qWaitFor(settled, 30000));
                    }
                    QTest::qWait(200);
                }
                if (std::string_view(shot.name) == "effect") { EXPECT_TRUE(panel->valid()) << panel->status(); }
                const QString name = QStringLiteral("insert-%1-%2-%3.png")
                                         .arg(QString::fromLatin1(shot.name), QString::fromLatin1(skin),
                                              english ? QStringLiteral("en") : QStringLiteral("zh"));
                EXPECT_TRUE(view.grabWindow().save(folder.filePath(name)));
                // Closes the panel while its view and desk still exist; both are destroyed at the
                // end of this round.
                panel->disappear();
            }
        }
    }
    frame::StudioLanguage::shared().setEnglish(false);
}

}  // namespace
}  // namespace quillmar::recording
