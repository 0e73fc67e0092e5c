#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTemporaryDir>

#include "frame/StudioTypes.h"
#include "frame/ViewRegistry3.h"

using namespace quillmar::frame;

namespace {

QQuickItem* host(QQmlEngine& engine, const QString& name) {
    QQmlComponent component(&engine);
    const QString qml = QStringLiteral(
                            "import QtQuick\nimport Quillmar.Frame\n"
                            "RegisteredView3 { width: 100; height: 80; name: \"%1\"; properties: ({ word: \"given\" }) }")
                            .arg(name);
    component.setData(qml.toUtf8(), QUrl::fromLocalFile("/quillmar-test/host.qml"));
    auto* item = qobject_cast<QQuickItem*>(component.create());
    EXPECT_TRUE(item) << component.errorString().toStdString();
    return item;
}

}  // namespace

TEST(ViewRegistry, AnUnregisteredNameShowsAPlaceholderNamedAfterIt) {
    registerStudioTypes();
    QQmlEngine engine;
    engine.addImportPath("qrc:/qt/qml");
    std::unique_ptr<QQuickItem> item(host(engine, "NobodyRegisteredThis"));
    ASSERT_TRUE(item);
    auto* shown = item->property("item").value<QQuickItem*>();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->objectName(), "NobodyRegisteredThis");
    EXPECT_FALSE(item->property("registered").toBool());
}

TEST(ViewRegistry, ARegisteredViewIsMadeWithItsRequiredPropertiesAndReplacesThePlaceholderLater) {
    registerStudioTypes();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("Probe.qml");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("import QtQuick\nItem { objectName: \"probe\"; required property string word }\n");
    file.close();

    QQmlEngine engine;
    engine.addImportPath("qrc:/qt/qml");
    std::unique_ptr<QQuickItem> item(host(engine, "LateProbe"));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->property("item").value<QQuickItem*>()->objectName(), "LateProbe");

    ViewRegistry3::shared().add("LateProbe", QUrl::fromLocalFile(path));
    auto* shown = item->property("item").value<QQuickItem*>();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->objectName(), "probe");
    EXPECT_EQ(shown->property("word").toString(), "given");
    EXPECT_EQ(ViewRegistry3::shared().names().count("LateProbe"), 1);
    ViewRegistry3::shared().remove("LateProbe");
    EXPECT_FALSE(ViewRegistry3::shared().has("LateProbe"));
}

TEST(ViewRegistry, AHostWhosePropertiesAreNotYetAnObjectWaitsForThemInsteadOfMakingTheViewBare) {
    registerStudioTypes();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("Needy.qml");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("import QtQuick\nItem { objectName: \"needy\"; required property string word }\n");
    file.close();
    ViewRegistry3::shared().add("NeedyProbe", QUrl::fromLocalFile(path));

    QQmlEngine engine;
    engine.addImportPath("qrc:/qt/qml");
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Quillmar.Frame\n"
                      "RegisteredView3 { name: \"NeedyProbe\"; properties: undefined }",
                      QUrl::fromLocalFile("/quillmar-test/waiting.qml"));
    std::unique_ptr<QQuickItem> item(qobject_cast<QQuickItem*>(component.create()));
    ASSERT_TRUE(item) << component.errorString().toStdString();
    EXPECT_EQ(item->property("item").value<QQuickItem*>(), nullptr);
    EXPECT_TRUE(item->property("waiting").toBool());

    QVariantMap given{{"word", "late"}};
    item->setProperty("properties", given);
    auto* shown = item->property("item").value<QQuickItem*>();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->property("word").toString(), "late");
    // Once made, a later change of the properties does not make the view again.
    item->setProperty("properties", QVariantMap{{"word", "other"}});
    EXPECT_EQ(item->property("item").value<QQuickItem*>(), shown);
    ViewRegistry3::shared().remove("NeedyProbe");
}
