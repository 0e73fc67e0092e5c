#include "Scene.h"
#include "frame/SkinScope.h"

using quillmar::frame::SkinScope;
using quillmar::frame::StudioSkin;
using quillmar::testing::Scene;

TEST(SkinScope, SubtreesInheritTheNearestSkinAndCandyAtTheRoot) {
    Scene scene(QStringLiteral("InheritSheet.qml"), {});
    struct Case { const char* item; StudioSkin skin; };
    const Case cases[] = {
        {"plain", StudioSkin::candy},   {"deepPlain", StudioSkin::candy}, {"rose", StudioSkin::rose},
        {"nested", StudioSkin::rose},   {"deepRose", StudioSkin::rose},   {"mint", StudioSkin::mint},
        {"deepMint", StudioSkin::mint}, {"bogus", StudioSkin::candy},
    };
    for (const Case& c : cases) {
        QQuickItem* item = scene.find(c.item);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(SkinScope::of(item), c.skin) << c.item;
    }
    // Colour roles follow the effective skin: candy's accent at the root.
    EXPECT_EQ(scene.find("deepPlain")->property("color").value<QColor>(), QColor(0xFFDD80));
}

TEST(SkinScope, FollowsChangesAndMovesBetweenSubtrees) {
    Scene scene(QStringLiteral("InheritSheet.qml"), {});
    QQuickItem* rose = scene.find("rose");
    QQuickItem* deep = scene.find("deepRose");
    QQuickItem* deepPlain = scene.find("deepPlain");
    ASSERT_TRUE(rose && deep && deepPlain);
    auto* attached = qobject_cast<quillmar::frame::SkinAttached*>(qmlAttachedPropertiesObject<SkinScope>(rose));
    attached->setSkin(QStringLiteral("sky"));
    EXPECT_EQ(SkinScope::of(deep), StudioSkin::sky);
    EXPECT_EQ(SkinScope::of(scene.find("deepMint")), StudioSkin::mint);

    // Moving an item under another subtree gives it that subtree's skin.
    deepPlain->setParentItem(scene.find("mint"));
    EXPECT_EQ(SkinScope::of(deepPlain), StudioSkin::mint);
    EXPECT_EQ(deepPlain->property("color").value<QColor>(), QColor(0x116C50));
    // And an intermediate move: the parent of `nested` changes, its child follows.
    scene.find("nested")->setParentItem(scene.find("plain"));
    EXPECT_EQ(SkinScope::of(deep), StudioSkin::candy);

    attached->resetSkin();
    EXPECT_EQ(SkinScope::of(scene.find("opener")), StudioSkin::candy);
}

// A skin set on an ancestor after its subtree is made reaches the bindings already in it, and a skin set
// or cleared elsewhere leaves them alone.
TEST(SkinScope, ALateSkinReachesTheBindingsBelowItOnly) {
    Scene scene(QStringLiteral("InheritSheet.qml"), {});
    QQuickItem* deepPlain = scene.find("deepPlain");
    ASSERT_TRUE(deepPlain);
    const auto accent = [](StudioSkin skin) { return quillmar::frame::toColor(quillmar::frame::style(skin).accent); };
    const auto skinOf = [](QQuickItem* item) {
        return qobject_cast<quillmar::frame::SkinAttached*>(qmlAttachedPropertiesObject<SkinScope>(item));
    };
    EXPECT_EQ(deepPlain->property("color").value<QColor>(), accent(StudioSkin::candy));
    skinOf(scene.find("mint"))->setSkin(QStringLiteral("classic"));
    EXPECT_EQ(deepPlain->property("color").value<QColor>(), accent(StudioSkin::candy));
    skinOf(scene.find("plain"))->setSkin(QStringLiteral("sky"));
    EXPECT_EQ(deepPlain->property("color").value<QColor>(), accent(StudioSkin::sky));
    skinOf(scene.root())->setSkin(QStringLiteral("rose"));
    EXPECT_EQ(deepPlain->property("color").value<QColor>(), accent(StudioSkin::sky));
    skinOf(scene.find("plain"))->resetSkin();
    EXPECT_EQ(deepPlain->property("color").value<QColor>(), accent(StudioSkin::rose));
    skinOf(scene.root())->resetSkin();
    EXPECT_EQ(deepPlain->property("color").value<QColor>(), accent(StudioSkin::candy));
}

TEST(SkinScope, PopupsInheritFromTheItemTheyBelongTo) {
    Scene scene(QStringLiteral("InheritSheet.qml"), {});
    auto* popup = scene.root()->property("popup").value<QObject*>();
    ASSERT_NE(popup, nullptr);
    QMetaObject::invokeMethod(popup, "open");
    scene.settle(100);
    QQuickItem* inside = scene.find("inPopup");
    ASSERT_NE(inside, nullptr);
    EXPECT_EQ(SkinScope::of(inside), StudioSkin::rose);
}

// A key's colour in QML is the frame's colour of that key in the effective skin, and follows both.
TEST(SkinScope, AudioColourOfAKeyFollowsKeyAndSkin) {
    using quillmar::frame::audioColor3;
    using quillmar::frame::toColor;
    Scene scene(QStringLiteral("InheritSheet.qml"), {});
    QQuickItem* keyed = scene.find("keyed");
    ASSERT_TRUE(keyed);
    const auto color = [&] { return keyed->property("color").value<QColor>(); };
    EXPECT_EQ(color(), toColor(audioColor3(StudioSkin::mint, "abc")));
    keyed->setProperty("key", QStringLiteral("ab"));
    EXPECT_EQ(color(), toColor(audioColor3(StudioSkin::mint, "ab")));
    EXPECT_NE(color(), toColor(audioColor3(StudioSkin::mint, "abc")));
    qobject_cast<quillmar::frame::SkinAttached*>(qmlAttachedPropertiesObject<SkinScope>(scene.find("mint")))
        ->setSkin(QStringLiteral("classic"));
    EXPECT_EQ(color(), toColor(audioColor3(StudioSkin::classic, "ab")));
    // Chinese keys hash their UTF-8 bytes, as the C++ side does.
    keyed->setProperty("key", QStringLiteral("吉他"));
    EXPECT_EQ(color(), toColor(audioColor3(StudioSkin::classic, "吉他")));
}
