/*
 * Loads KitSheet.qml into a fresh Scene for each case and checks the audio controls through their
 * object names, QML properties, grabbed pixels and the accessibility tree. State goes in as
 * initial properties, as later writes to the root item, or as mouse events sent to the view; a
 * settle usually comes between an event and the read that depends on it. The transparency source
 * and the icon provider are shared by the whole process, so a test installs its fake before it
 * builds the Scene and replaces it once the Scene is gone. The screenshot helper also saves its
 * images, while the other tests only assert.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QBuffer>
#include <QImage>
#include <QQuickItem>
#include <QSet>
#include <QTest>

#include "audiokit/AudioWindowKey3.h"
#include "frame/ReduceTransparency3.h"
#include "frame/SkinScope.h"
#include "frame/StudioSkin.h"
#include "frame/fake/FakeTransparencySource3.h"
#include "frame_gui/Scene.h"
#include "platform/appicons/AppIcons.h"
#include "platform/appicons/fake/FakeAppIcons.h"
#include "support/Screens.h"

using quillmar::testing::Scene;
namespace frame = quillmar::frame;
namespace platform = quillmar::platform;

namespace {

// Encodes a flat 32 by 32 image in memory. The string is used as a byte container: toStdString
// copies by length, so zero bytes inside the PNG data survive.
std::string pngBytes(QColor colour) {
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray out;
    // The buffer writes into out through a pointer, so out is declared first and outlives it.
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return out.toStdString();
}

// Reduce transparency for one scope.
struct Opaque {
    // Declare this before the Scene: locals die in reverse order, so the Scene is then gone before
    // the source changes back. The destructor sets null and not the source that was there before,
    // so two of these must not be nested.
    explicit Opaque(bool on) {
        auto source = std::make_unique<frame::FakeTransparencySource3>(on);
        frame::ReduceTransparency3::shared().setSource(std::move(source));
    }
    ~Opaque() { frame::ReduceTransparency3::shared().setSource(nullptr); }
};

// The point (8, 8) is in the button's own coordinates and is mapped to the scene, so the click
// lands wherever the sheet places the button. The settle is far longer than the 30 used after
// hover moves, to let the menu open before a caller grabs or queries it.
void openMenu(Scene& scene) {
    QQuickItem* button = scene.find("kitMenu");
    QTest::mouseClick(&scene.view(), Qt::LeftButton, {}, button->mapToScene(QPointF(8, 8)).toPoint());
    scene.settle(400);
}

// Language and transparency are set before the Scene is built, so the QML loads with them already
// in force. One image then covers keyboard focus, a hover move and an open menu together.
void shoot(const QString& skin, bool standalone, bool english, bool opaque, const QString& name) {
    quillmar::testing::English language(english);
    Opaque reduce(opaque);
    Scene scene(QStringLiteral("KitSheet.qml"), {{"skin", skin}, {"standalone", standalone}});
    scene.find("focusedFader")->forceActiveFocus();
    QTest::mouseMove(&scene.view(), scene.find("hotCircle")->mapToScene(QPointF(15, 15)).toPoint());
    openMenu(scene);
    const QImage image = scene.grab();
    // A failed ASSERT leaves only this helper, so the caller goes on to the next skin and no image
    // is saved for this one.
    ASSERT_FALSE(image.isNull());
    // A grab can be non-null and still blank; the floor of 40 is there to catch a nearly flat
    // frame.
    EXPECT_GT(quillmar::testing::colours(image), 40) << name.toStdString();
    quillmar::testing::save(image, name);
}

// Each shot needs a name of its own, or a later one would overwrite it. Skin and look make the
// loop's names distinct, and the extra shots add "-opaque" or "-zh" because their skin and look
// were already used.
TEST(AudioKitSheet, EverySkinInBothLooks) {
    for (const QString& skin : frame::Skins().all())
        for (bool standalone : {true, false})
            shoot(skin, standalone, true, false,
                  QStringLiteral("audiokit-%1-%2").arg(skin, standalone ? "standalone" : "embedded"));
    shoot(QStringLiteral("candy"), true, true, true, QStringLiteral("audiokit-candy-standalone-opaque"));
    // Both languages in a dark and a light skin.
    shoot(QStringLiteral("classic"), false, false, false, QStringLiteral("audiokit-classic-embedded-zh"));
    shoot(QStringLiteral("sky"), true, false, false, QStringLiteral("audiokit-sky-standalone-zh"));
}

// Two tools under one root: undoTool follows the root's value, while otherLookTool always reads as
// its opposite. With the root true they give true and false, and after the flip false and true.
TEST(AudioKitSheet, TheWindowKeyIsInheritedAndOverridden) {
    Scene scene(QStringLiteral("KitSheet.qml"), {{"standalone", true}});
    EXPECT_TRUE(scene.find("undoTool")->property("standalone").toBool());
    EXPECT_FALSE(scene.find("otherLookTool")->property("standalone").toBool());
    // No settle follows this write, so the inherited values must have changed by the time
    // setProperty returns.
    scene.root()->setProperty("standalone", false);
    EXPECT_FALSE(scene.find("undoTool")->property("standalone").toBool());
    EXPECT_TRUE(scene.find("otherLookTool")->property("standalone").toBool());
    // A disabled subtree is disabled for the kit but keeps Qt's own input.
    QQuickItem* tool = scene.find("disabledTool");
    EXPECT_FALSE(tool->property("kitEnabled").toBool());
    // The item stays enabled for Qt so that it still receives hover events, which the hover test
    // further down depends on when it expects "over" to become true on this same tool.
    EXPECT_TRUE(tool->isEnabled());
}

TEST(AudioKitSheet, HeadingsKeepTwoOneLineRows) {
    Scene scene(QStringLiteral("KitSheet.qml"), {});
    QQuickItem* switching = scene.find("switchHeading");
    QQuickItem* plain = scene.find("longHeading");
    // The chevron item must exist in both headings, since the search result is dereferenced either
    // way; only its visibility tells the two apart.
    EXPECT_TRUE(Scene::search(switching, QStringLiteral("headingChevron"))->isVisible());
    EXPECT_FALSE(Scene::search(plain, QStringLiteral("headingChevron"))->isVisible());
    for (QQuickItem* heading : {switching, plain}) {
        EXPECT_EQ(heading->height(), 34);
        int lines = 0;
        // A plain lambda cannot call itself by name, hence the std::function captured by
        // reference. The inherits test also matches QML types derived from Text.
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            if (item->inherits("QQuickText")) {
                EXPECT_EQ(item->property("lineCount").toInt(), 1) << item->property("text").toString().toStdString();
                // The right edge is mapped into the heading, so a text nested in an offset row is
                // judged by where it ends and not by its own width alone. Half a pixel is allowed
                // for fractional layout.
                EXPECT_LE(item->mapToItem(heading, QPointF(item->width(), 0)).x(), heading->width() + 0.5);
                ++lines;
            }
            for (QQuickItem* child : item->childItems()) walk(child);
        };
        walk(heading);
        // Without this count the checks in the walk would pass for a heading in which no text was
        // found.
        EXPECT_EQ(lines, 2);
    }
}

TEST(AudioKitSheet, MenusInheritTheLookOfTheItemTheyOpenOn) {
    for (bool standalone : {true, false}) {
        Scene scene(QStringLiteral("KitSheet.qml"), {{"standalone", standalone}});
        openMenu(scene);
        auto* menu = scene.find("kitMenu")->property("menu").value<QObject*>();
        ASSERT_NE(menu, nullptr);
        EXPECT_TRUE(menu->property("visible").toBool());
        QQuickItem* first = nullptr;
        // The menu is known here only as a QObject, so itemAt is called by name. If no matching
        // method is found, first stays null and the next assert reports it.
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, first), Q_ARG(int, 0));
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(quillmar::audiokit::AudioWindowKey3::of(first)->audioWindow3(), standalone);
        EXPECT_GT(quillmar::testing::menuContrast(menu), 60) << "the entries read on the menu's fill";
    }
}

TEST(AudioKitSheet, DisabledToolsAndFacesShowNoHoverLook) {
    Scene scene(QStringLiteral("KitSheet.qml"), {{"standalone", false}});
    QQuickItem* tool = scene.find("disabledTool");
    EXPECT_DOUBLE_EQ(tool->opacity(), 0.37);
    QTest::mouseMove(&scene.view(), tool->mapToScene(QPointF(15, 15)).toPoint());
    scene.settle(30);
    // Proves that the pointer reached the tool. Otherwise the zero alpha below could simply mean
    // that the move missed.
    EXPECT_TRUE(tool->property("over").toBool());
    auto* background = Scene::search(tool, QStringLiteral("toolBackground"));
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->property("color").value<QColor>().alpha(), 0);

    QQuickItem* undo = scene.find("undoTool");
    QTest::mouseMove(&scene.view(), undo->mapToScene(QPointF(15, 15)).toPoint());
    scene.settle(30);
    // The counterpart to the disabled tool: the same move over an enabled one fills its background
    // at about a tenth of full opacity.
    EXPECT_NEAR(Scene::search(undo, QStringLiteral("toolBackground"))->property("color").value<QColor>().alphaF(), 0.1, 0.01);

    QQuickItem* circle = scene.find("disabledCircle");
    QTest::mouseMove(&scene.view(), circle->mapToScene(QPointF(15, 15)).toPoint());
    scene.settle(30);
    EXPECT_TRUE(circle->property("hover").toBool());
    // The circle reports the pointer through "hover" even when disabled, but "hot", which stands
    // for the highlighted look, must stay false.
    EXPECT_FALSE(circle->property("hot").toBool());
    // The hit shape is the circle: a corner of its square is outside.
    QTest::mouseMove(&scene.view(), circle->mapToScene(QPointF(1, 1)).toPoint());
    scene.settle(30);
    EXPECT_FALSE(circle->property("hover").toBool());
}

TEST(AudioKitSheet, OpaqueFacesTakeTheSkinsSurfaceAndOutline) {
    Opaque reduce(true);
    Scene scene(QStringLiteral("KitSheet.qml"), {{"skin", "sky"}});
    QQuickItem* circle = scene.find("hotCircle");
    auto* face = Scene::search(circle, QStringLiteral("circleFace"));
    // Expected colours come from the skin's own style, so retuning the skin does not break this
    // test. At rest the face takes the surface colour, under the pointer the outline colour.
    const frame::SkinStyle& style = frame::style(frame::StudioSkin::sky);
    EXPECT_EQ(face->property("color").value<QColor>(), frame::toColor(style.surface));
    QTest::mouseMove(&scene.view(), circle->mapToScene(QPointF(15, 15)).toPoint());
    scene.settle(30);
    EXPECT_EQ(face->property("color").value<QColor>(), frame::toColor(style.outline));
}

TEST(AudioKitSheet, GlyphsLookTheirIconUpOncePerApp) {
    auto fake = std::make_shared<platform::FakeAppIcons>();
    // A single opaque colour comes through lossless PNG unchanged, so the pixel checks below can
    // compare for equality.
    fake->add("org.example.Player", {{}, "/fake/player.png", pngBytes(Qt::red)});
    fake->add("org.example.Other", {{}, "/fake/other.png", pngBytes(Qt::blue)});
    // The former provider is kept and put back at the end. The inner block makes sure the Scene is
    // destroyed before that happens.
    auto previous = platform::installAppIcons(fake);
    {
        Scene scene(QStringLiteral("KitSheet.qml"), {{"iconApp", "org.example.Player"}});
        QQuickItem* glyph = scene.find("iconGlyph");
        EXPECT_TRUE(glyph->property("hasIcon").toBool());
        EXPECT_EQ(fake->asked().size(), 1u);
        for (int i = 0; i < 3; ++i) {
            // Each pass uses a new width, 780, 781, then 782, and grabs a frame, so the sheet is
            // drawn again while the app stays the same.
            scene.view().resize(780 + i, 570);
            (void)scene.grab();
        }
        EXPECT_EQ(fake->asked().size(), 1u) << "no lookup per redraw";
        EXPECT_EQ(scene.pixel(glyph, QPointF(20, 20)), QColor(Qt::red));

        scene.root()->setProperty("iconApp", "org.example.Other");
        scene.settle();
        EXPECT_EQ(fake->asked().size(), 2u);
        EXPECT_EQ(fake->asked().back(), "org.example.Other");
        EXPECT_EQ(scene.pixel(glyph, QPointF(20, 20)), QColor(Qt::blue));

        scene.root()->setProperty("iconApp", "org.example.Unknown");
        scene.settle();
        EXPECT_FALSE(glyph->property("hasIcon").toBool());
        scene.root()->setProperty("iconApp", "");
        scene.settle();
        EXPECT_FALSE(glyph->property("hasIcon").toBool()) << "no app: the symbol face";
        EXPECT_TRUE(Scene::search(glyph, QStringLiteral("glyphFace"))->isVisible());
        // Three lookups in total: Player, Other and Unknown, one each. An app without an icon
        // still costs its lookup, while the empty id must not cause one.
        EXPECT_EQ(fake->asked().size(), 3u);
    }
    platform::installAppIcons(previous);
}

TEST(AudioKitSheet, TheNoteShowsOnlyOnPlayingGlyphsInTheStandAloneWindow) {
    for (bool standalone : {true, false}) {
        Scene scene(QStringLiteral("KitSheet.qml"), {{"standalone", standalone}});
        int shown = 0;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            // isVisible is the effective state in Qt Quick, so a note below a hidden parent is not
            // counted either.
            if (item->objectName() == "glyphNote" && item->isVisible()) ++shown;
            for (QQuickItem* child : item->childItems()) walk(child);
        };
        walk(scene.root());
        EXPECT_EQ(shown, standalone ? 2 : 0);
    }
}

// Gathers the objects behind the accessible nodes. A node without an object adds nothing, but its
// children are still visited; the depth limit ends the walk should the tree nest very deeply or
// loop.
void collect(QAccessibleInterface* node, QSet<QObject*>& out, int depth = 0) {
    if (!node || depth > 60) return;
    if (node->object()) out.insert(node->object());
    for (int i = 0; i < node->childCount(); ++i) collect(node->child(i), out, depth + 1);
}

TEST(AudioKitSheet, GlyphsAndTheIllustrationStayOutOfTheAccessibleTree) {
    Scene scene(QStringLiteral("KitSheet.qml"), {});
    QSet<QObject*> tree;
    collect(QAccessible::queryAccessibleInterface(&scene.view()), tree);
    // On an empty tree all the absence checks below would pass without proving anything.
    ASSERT_FALSE(tree.isEmpty());
    std::function<void(QQuickItem*, bool)> walk = [&](QQuickItem* item, bool hidden) {
        const QString name = item->objectName();
        // The flag is handed down, so everything inside a hidden item must be absent too. Class
        // names are compared by prefix because Qt appends a generated suffix to the names of QML
        // types.
        const bool hide = hidden || name == "welcomeArt" || name == "iconGlyph" ||
                          QString::fromLatin1(item->metaObject()->className()).startsWith("AudioGlyph3");
        if (hide) { EXPECT_FALSE(tree.contains(item)) << name.toStdString() << " " << item->metaObject()->className(); }
        for (QQuickItem* child : item->childItems()) walk(child, hide);
    };
    walk(scene.root(), false);
    QQuickItem* welcome = scene.find("welcome");
    // The hidden artwork must not take the readable texts of the same welcome panel with it.
    EXPECT_TRUE(tree.contains(Scene::search(welcome, QStringLiteral("welcomeTitle"))));
    EXPECT_TRUE(tree.contains(Scene::search(welcome, QStringLiteral("welcomeText"))));
}

TEST(AudioKitSheet, WelcomeTextsAndGlow) {
    for (bool english : {true, false}) {
        quillmar::testing::English language(english);
        for (bool standalone : {true, false}) {
            Scene scene(QStringLiteral("KitSheet.qml"), {{"standalone", standalone}});
            QQuickItem* welcome = scene.find("welcome");
            EXPECT_EQ(Scene::search(welcome, QStringLiteral("welcomeTitle"))->property("text").toString(),
                      english ? QStringLiteral("Start with a sound") : QStringLiteral("从一个音源开始"));
            EXPECT_EQ(Scene::search(welcome, QStringLiteral("welcomeLeft"))->property("symbol").toString(), "mic.fill");
            EXPECT_EQ(Scene::search(welcome, QStringLiteral("welcomeRight"))->property("symbol").toString(), "waveform");
            // Switches the panel to its second state in place, so text and both symbols must
            // follow through their bindings without a reload.
            welcome->setProperty("listening", true);
            EXPECT_EQ(Scene::search(welcome, QStringLiteral("welcomeText"))->property("text").toString(),
                      english ? QStringLiteral("Play something in another app, then refresh.")
                              : QStringLiteral("在其他应用中播放声音，然后刷新。"));
            EXPECT_EQ(Scene::search(welcome, QStringLiteral("welcomeLeft"))->property("symbol").toString(), "music.note");
            EXPECT_EQ(Scene::search(welcome, QStringLiteral("welcomeRight"))->property("symbol").toString(), "headphones");
            // The glow: none in the stand-alone window, a soft outline tint embedded.
            const QColor centre = scene.pixel(welcome, QPointF(20, 140));
            const QColor base = scene.root()->property("color").value<QColor>();
            // A distance of up to 1 counts as the same colour, which leaves room for rounding;
            // anything above that counts as a tint.
            if (standalone)
                EXPECT_LE(quillmar::testing::distance(centre, base), 1);
            else
                EXPECT_GT(quillmar::testing::distance(centre, base), 1);
        }
    }
}

}  // namespace
