#include <gtest/gtest.h>

#include <QDir>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <memory>

#include "desk/Desk3.h"
#include "desk/fake/FakeDeskServices3.h"
#include "document/Opus.h"
#include "frame/StudioLanguage.h"
#include "frame/ViewRegistry3.h"

namespace quillmar::scripts {
namespace {

TEST(ScriptViews, TheEditScriptSheetIsRegisteredAndPreviewsInEverySkin) {
    EXPECT_TRUE(frame::ViewRegistry3::shared().has(QStringLiteral("Script3")));
    QDir folder(QStringLiteral(QUILLMAR_SCREENS));
    ASSERT_TRUE(folder.mkpath(QStringLiteral(".")));
    for (const char* skin : {"classic", "candy", "rose"}) {
        for (bool english : {false, true}) {
            frame::StudioLanguage::shared().setEnglish(english);
            desk::testing::FakeDeskServices3 fakes;
            desk::Desk3 desk(document::Opus{}, fakes.services());
            QQuickView view;
            view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
            view.setResizeMode(QQuickView::SizeViewToRootObject);
            view.setInitialProperties({{QStringLiteral("skin"), QString::fromLatin1(skin)},
                                       {QStringLiteral("desk"), QVariant::fromValue<QObject*>(&desk)}});
            view.setSource(QUrl::fromLocalFile(QStringLiteral(QUILLMAR_SCRIPTS_QML "/SheetHost.qml")));
            for (const auto& error : view.errors()) ADD_FAILURE() << error.toString().toStdString();
            view.show();
            QTest::qWait(300);
            auto* host = view.rootObject()->findChild<QQuickItem*>(QStringLiteral("host"));
            ASSERT_NE(host, nullptr);
            auto* item = host->property("item").value<QQuickItem*>();
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->objectName(), QStringLiteral("Script3"));
            const QString lang = english ? QStringLiteral("en") : QStringLiteral("zh");
            EXPECT_TRUE(view.grabWindow().save(
                folder.filePath(QStringLiteral("script-sheet-%1-%2.png").arg(QString::fromLatin1(skin), lang))));

            // After a preview: the differences in the message area and Apply enabled.
            auto* preview = item->findChild<QQuickItem*>(QStringLiteral("script.preview"));
            ASSERT_NE(preview, nullptr);
            QMetaObject::invokeMethod(preview, "clicked");
            auto* apply = item->findChild<QQuickItem*>(QStringLiteral("script.apply"));
            ASSERT_NE(apply, nullptr);
            EXPECT_TRUE(QTest::qWaitFor([&] { return apply->isEnabled(); }, 20000));
            QTest::qWait(200);
            EXPECT_TRUE(view.grabWindow().save(
                folder.filePath(QStringLiteral("script-sheet-preview-%1-%2.png").arg(QString::fromLatin1(skin), lang))));
        }
    }
    frame::StudioLanguage::shared().setEnglish(false);
}

}  // namespace
}  // namespace quillmar::scripts
