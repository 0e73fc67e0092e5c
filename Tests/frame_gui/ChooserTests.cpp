/*
 * Drives the skin chooser in a real window through the sheet ChooserSheet.qml, whose root holds
 * the skin and language and counts writes. Each test builds its own Scene, opens the popup through
 * the chooser's model or reads its button, and then looks at the QML items by property. Mouse
 * clicks go to the window, so they take the same path as a person's.
 */
#include <QQuickItem>

#include "Scene.h"

using quillmar::testing::Scene;

namespace {

QObject* model(Scene& scene) { return scene.find("chooser")->property("model").value<QObject*>(); }
QObject* popup(Scene& scene) { return scene.find("chooser")->property("popup").value<QObject*>(); }

// The popup and its list need event loop time to appear and lay out, so cards are looked up only
// after this wait.
void open(Scene& scene) {
    QMetaObject::invokeMethod(model(scene), "open");
    scene.settle(200);
}

// The card of a skin among the list's delegates.
QQuickItem* card(Scene& scene, const QString& skin) {
    auto* list = scene.find("chooser")->property("list").value<QQuickItem*>();
    auto* content = list ? list->property("contentItem").value<QQuickItem*>() : nullptr;
    if (!content) return nullptr;
    // A list view creates delegates only near its visible part, so a null result can also mean
    // that the card is scrolled far out of view.
    for (QQuickItem* child : content->childItems())
        if (child->property("skin").toString() == skin) return child;
    return nullptr;
}

}  // namespace

TEST(ChooserView, OpensCentredOnTheCurrentSkinAndACardWritesAndCloses) {
    Scene scene(QStringLiteral("ChooserSheet.qml"), {{"skin", "mint"}});
    open(scene);
    ASSERT_TRUE(popup(scene)->property("opened").toBool());
    auto* list = scene.find("chooser")->property("list").value<QQuickItem*>();
    ASSERT_NE(list, nullptr);
    EXPECT_LE(list->height(), 431);
    // The last card: the list is scrolled as far as it goes.
    double end = list->property("contentHeight").toDouble() - list->height();
    // contentY is measured from originY, which a list view may move away from zero, so only their
    // difference compares with the scroll range.
    EXPECT_NEAR(list->property("contentY").toDouble() - list->property("originY").toDouble(), end, 1);
    QQuickItem* mint = card(scene, QStringLiteral("mint"));
    ASSERT_NE(mint, nullptr);
    EXPECT_TRUE(mint->property("current").toBool());

    QQuickItem* rose = card(scene, QStringLiteral("rose"));
    ASSERT_NE(rose, nullptr);
    // The click needs window coordinates, so the card's centre is mapped out of the scrolled list
    // first.
    QPointF centre = rose->mapToScene(QPointF(rose->width() / 2, rose->height() / 2));
    QTest::mouseClick(&scene.view(), Qt::LeftButton, {}, centre.toPoint());
    scene.settle(200);
    EXPECT_EQ(scene.root()->property("skin").toString(), QStringLiteral("rose"));
    // Exactly one write: picking a card must not store the skin a second time while the popup
    // closes.
    EXPECT_EQ(scene.root()->property("writes").toInt(), 1);
    EXPECT_FALSE(model(scene)->property("showing").toBool());
    EXPECT_FALSE(popup(scene)->property("visible").toBool());
}

TEST(ChooserView, AClickOutsideClosesAndTitlesFollowTheLanguage) {
    Scene scene(QStringLiteral("ChooserSheet.qml"), {{"skin", "candy"}, {"english", false}});
    open(scene);
    QQuickItem* candy = card(scene, QStringLiteral("candy"));
    ASSERT_NE(candy, nullptr);
    EXPECT_EQ(candy->property("title").toString(), QStringLiteral("糖果乐团 · 紫"));
    scene.root()->setProperty("english", true);
    // The same card object is read again without reopening, so its title has to be bound to the
    // language rather than set once.
    EXPECT_EQ(candy->property("title").toString(), QStringLiteral("Candy Purple"));
    // The heading is set in the desktop's headline style, smaller than the cards' 15-point names.
    QObject* heading = popup(scene)->findChild<QObject*>(QStringLiteral("chooser.heading"));
    ASSERT_NE(heading, nullptr);
    const QFont font = heading->property("font").value<QFont>();
    EXPECT_EQ(font.pixelSize(), 13);
    EXPECT_EQ(font.weight(), QFont::Bold);

    // This point lies outside the popup; the click must close it without choosing, which the zero
    // writes below confirm.
    QTest::mouseClick(&scene.view(), Qt::LeftButton, {}, QPoint(330, 590));
    scene.settle(200);
    EXPECT_FALSE(model(scene)->property("showing").toBool());
    EXPECT_EQ(scene.root()->property("writes").toInt(), 0);
}

TEST(ChooserView, CompactShowsOnlyTheSymbolButKeepsItsLabel) {
    Scene scene(QStringLiteral("ChooserSheet.qml"), {{"skin", "candy"}, {"english", true}, {"compact", true}});
    auto* button = scene.find("chooser")->property("button").value<QQuickItem*>();
    ASSERT_NE(button, nullptr);
    // The button's text is empty in compact form, so the name is read from the model, which keeps
    // it.
    EXPECT_EQ(button->property("text").toString(), QString());
    EXPECT_EQ(model(scene)->property("label").toString(), QStringLiteral("Themes"));
    EXPECT_GE(button->width(), 33);
    EXPECT_GE(button->height(), 33);
}
