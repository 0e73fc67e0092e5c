/*
 * Opens the script sheet and the versions sheet through SheetHost.qml in three skins and two
 * languages, checks their controls and saves a picture of each state. A desk on fake services is
 * built for each skin and language and handed to QML as a raw pointer, so it is declared before
 * the view and outlives it. The host fills in its sheet after loading, hence the polling for named
 * parts before anything is checked. The language is shared by the whole process: it is set before
 * a view loads and put to Chinese at the end of both tests.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "desk/Desk3.h"
#include "desk/fake/FakeDeskServices3.h"
#include "document/Opus.h"
#include "frame/StudioLanguage.h"
#include "frame/ViewRegistry3.h"
#include "scripts/VersionsSheet3.h"
#include "support/Tools.h"

namespace quillmar::scripts {
namespace {

TEST(ScriptViews, TheEditScriptSheetIsRegisteredAndPreviewsInEverySkin) {
    EXPECT_TRUE(frame::ViewRegistry3::shared().has(QStringLiteral("Script3")));
    QDir folder(QStringLiteral(QUILLMAR_SCREENS));
    // Also succeeds when the folder already exists. Without the folder each picture below would
    // fail to save, so the test stops here.
    ASSERT_TRUE(folder.mkpath(QStringLiteral(".")));
    for (const char* skin : {"classic", "candy", "rose"}) {
        for (bool english : {false, true}) {
            frame::StudioLanguage::shared().setEnglish(english);
            desk::testing::FakeDeskServices3 fakes;
            desk::Desk3 desk(document::Opus{}, fakes.services());
            QQuickView view;
            view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
            // The window takes its size from the sheet, so the pictures show the sheet at its own
            // size.
            view.setResizeMode(QQuickView::SizeViewToRootObject);
            // No name is passed here, unlike in the versions test, so the host has to arrive at
            // Script3 by itself; the check of the object name confirms it.
            view.setInitialProperties({{QStringLiteral("skin"), QString::fromLatin1(skin)},
                                       {QStringLiteral("desk"), QVariant::fromValue<QObject*>(&desk)}});
            view.setSource(QUrl::fromLocalFile(QStringLiteral(QUILLMAR_SCRIPTS_QML "/SheetHost.qml")));
            for (const auto& error : view.errors()) ADD_FAILURE() << error.toString().toStdString();
            view.show();
            QQuickItem* item = nullptr;
            ASSERT_TRUE(QTest::qWaitFor([&] {
                auto* host = view.rootObject()->findChild<QQuickItem*>(QStringLiteral("host"));
                // Assigned on each pass, so the item left after the wait is the one whose two
                // buttons were found.
                item = host ? host->property("item").value<QQuickItem*>() : nullptr;
                return item && item->findChild<QQuickItem*>(QStringLiteral("script.preview")) &&
                       item->findChild<QQuickItem*>(QStringLiteral("script.apply"));
            }, 20000));
            EXPECT_EQ(item->objectName(), QStringLiteral("Script3"));
            const QString lang = english ? QStringLiteral("en") : QStringLiteral("zh");
            EXPECT_TRUE(view.grabWindow().save(
                folder.filePath(QStringLiteral("script-sheet-%1-%2.png").arg(QString::fromLatin1(skin), lang))));

            // After a preview: the differences in the message area and Apply enabled.
            auto* preview = item->findChild<QQuickItem*>(QStringLiteral("script.preview"));
            ASSERT_NE(preview, nullptr);
            // The signal is invoked by name, so the position of the button does not matter. Apply
            // is never pressed; the test only follows the sheet up to the point where it could be.
            QMetaObject::invokeMethod(preview, "clicked");
            auto* apply = item->findChild<QQuickItem*>(QStringLiteral("script.apply"));
            ASSERT_NE(apply, nullptr);
            auto* message = item->findChild<QQuickItem*>(QStringLiteral("script.message"));
            ASSERT_NE(message, nullptr);
            // Both conditions must hold in the same pass. Waiting for the button alone could end
            // before the message has its text.
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return apply->isEnabled() && !message->property("text").toString().isEmpty(); }, 20000));
            EXPECT_TRUE(view.grabWindow().save(
                folder.filePath(QStringLiteral("script-sheet-preview-%1-%2.png").arg(QString::fromLatin1(skin), lang))));
        }
    }
    frame::StudioLanguage::shared().setEnglish(false);
}

TEST(ScriptViews, TheVersionsSheetListsVersionsInEverySkin) {
    EXPECT_TRUE(frame::ViewRegistry3::shared().has(QStringLiteral("Versions3")));
    QDir folder(QStringLiteral(QUILLMAR_SCREENS));
    ASSERT_TRUE(folder.mkpath(QStringLiteral(".")));
    testing::TempFolder temp;
    document::Opus old;
    old.title = "烟雨渡 · 江月";
    const auto previous = temp.path() / "previous.json";
    const auto dated = temp.path() / "2026-12-31 14-00-00.json";
    testing::writeAll(previous, old.data3().view());
    // This text breaks off after the first field and is not valid JSON. The list is still expected
    // to count two entries below, so a version that cannot be parsed must neither vanish nor stop
    // the sheet from opening.
    testing::writeAll(dated, std::string("{\"version\":3,"));
    for (const char* skin : {"classic", "candy", "rose"}) {
        for (bool english : {false, true}) {
            frame::StudioLanguage::shared().setEnglish(english);
            desk::testing::FakeDeskServices3 fakes;
            desk::Desk3 desk(document::Opus{}, fakes.services());
            // Both states use the same desk, but the view is made anew after setVersions. The test
            // therefore covers what the sheet shows on opening, not how an open sheet reacts to a
            // change.
            for (const bool empty : {true, false}) {
                desk.setVersions(empty ? std::vector<std::filesystem::path>{}
                                       : std::vector<std::filesystem::path>{previous, dated});
                // One small and one large size; no check below reads them.
                desk.setStorage({{"current.json", 2'400}, {"previous.json", 1'830'000}});
                QQuickView view;
                view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
                view.setResizeMode(QQuickView::SizeViewToRootObject);
                view.setInitialProperties({{QStringLiteral("skin"), QString::fromLatin1(skin)},
                                           {QStringLiteral("name"), QStringLiteral("Versions3")},
                                           {QStringLiteral("desk"), QVariant::fromValue<QObject*>(&desk)}});
                view.setSource(QUrl::fromLocalFile(QStringLiteral(QUILLMAR_SCRIPTS_QML "/SheetHost.qml")));
                for (const auto& error : view.errors()) ADD_FAILURE() << error.toString().toStdString();
                view.show();
                QQuickItem* item = nullptr;
                ASSERT_TRUE(QTest::qWaitFor([&] {
                    auto* host = view.rootObject()->findChild<QQuickItem*>(QStringLiteral("host"));
                    item = host ? host->property("item").value<QQuickItem*>() : nullptr;
                    // The notice for an empty list is looked for in both passes: it has to exist
                    // even when there are versions, and only its visibility differs.
                    return item && item->findChild<QQuickItem*>(QStringLiteral("versions.empty"));
                }, 20000));
                EXPECT_EQ(item->objectName(), QStringLiteral("Versions3"));
                auto* overlay = item->findChild<QQuickItem*>(QStringLiteral("versions.empty"));
                ASSERT_NE(overlay, nullptr);
                EXPECT_EQ(overlay->isVisible(), empty);
                if (!empty) {
                    auto* list = item->findChild<QQuickItem*>(QStringLiteral("versions.list"));
                    ASSERT_NE(list, nullptr);
                    EXPECT_EQ(list->property("count").toInt(), 2);
                    auto* model = item->findChild<VersionsSheet3*>();
                    ASSERT_NE(model, nullptr);
                    // Nothing chosen yet: Restore is off and looks it, and a click changes nothing.
                    auto* idle = item->findChild<QQuickItem*>(QStringLiteral("versions.restore"));
                    ASSERT_NE(idle, nullptr);
                    EXPECT_FALSE(idle->isEnabled());
                    EXPECT_FALSE(idle->property("on").toBool());
                    auto* frame = item->findChild<QQuickItem*>(QStringLiteral("versions.restore.frame"));
                    ASSERT_NE(frame, nullptr);
                    EXPECT_LT(frame->opacity(), 0.6);
                    // Taken before the click, so that the comparison afterwards shows that the
                    // desk's score was not replaced.
                    const QString title = QString::fromStdString(desk.session().current().score.title);
                    // A real mouse event is sent through the window, because invoking the signal
                    // by name would bypass the disabled state that is being tested. The point is
                    // the middle of the button in scene coordinates: a button 80 by 30 with its
                    // corner at (200, 300) is hit at (240, 315).
                    QTest::mouseClick(&view, Qt::LeftButton, {},
                                      idle->mapToScene(QPointF(idle->width() / 2, idle->height() / 2)).toPoint());
                    EXPECT_EQ(QString::fromStdString(desk.session().current().score.title), title);
                    EXPECT_EQ(item->property("visible").toBool(), true);
                    // Chooses the version that holds a complete opus, by its full path.
                    model->choose(QString::fromStdString(previous.string()));
                    QQuickItem* restore = nullptr;
                    // The opacity has to reach exactly 1.0, not merely rise above 0.6, so if the
                    // change is animated the wait lasts until it has finished and the picture
                    // shows the final look.
                    EXPECT_TRUE(QTest::qWaitFor([&] {
                        restore = item->findChild<QQuickItem*>(QStringLiteral("versions.restore"));
                        return restore && restore->isEnabled() && restore->property("on").toBool() &&
                               frame->opacity() == 1.0;
                    }, 20000));
                }
                const QString lang = english ? QStringLiteral("en") : QStringLiteral("zh");
                // The second part is blank for a filled list, giving names such as
                // versions-candy-zh.png beside versions-candy-empty-zh.png, so the two passes do
                // not overwrite each other.
                EXPECT_TRUE(view.grabWindow().save(folder.filePath(
                    QStringLiteral("versions-%1%2-%3.png").arg(QString::fromLatin1(skin), empty ? QStringLiteral("-empty") : QString(), lang))));
            }
        }
    }
    // Reached only when no ASSERT has failed, since a failed one returns from the test at once.
    frame::StudioLanguage::shared().setEnglish(false);
}

}  // namespace
}  // namespace quillmar::scripts
