// The source picker hosted by name offscreen over a routing session with a fake sound server and fake
// apps, driven by mouse and keys: typing filters, the bus picker, adding, and the channel sheet it opens.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QTest>

#include "SessionFixture.h"
#include "frame_gui/Scene.h"
#include "support/Screens.h"

using namespace quillmar;
using quillmar::testing::Scene;
using routing::LoopChannelMap3;
using routing::LoopSource3;

namespace {

// Adds a second interface and two applications to the fixture's session. The interface joins the
// graph before the session opens; the applications come after, because app() makes the session
// list them only once it exists.
struct Picker : test::SessionFixture {
    void SetUp() override {
        test::SessionFixture::SetUp();
        device(7, "usb", "USB Audio CODEC", "Audio/Source", {"FL", "FR"});
        audio->setGraph(graph);
        opened();
        // opened() returns as soon as one input is listed, so the tests wait here until both
        // interfaces are.
        ASSERT_TRUE(test::waitFor([&] { return session->inputs().size() == 2; }));
        app(4242, "org.example.Player", "Player");
        app(4243, "org.example.Notes", "Voice Notes");
    }
    // The sheet gets the session as a bare pointer. The returned Scene must therefore be gone
    // before TearDown resets the session, which holds as long as a test keeps it in a local.
    std::unique_ptr<Scene> show(const QString& skin = "classic") {
        auto scene = std::make_unique<Scene>(QStringLiteral("SourcesSheet.qml"),
                                             QVariantMap{{"skin", skin}, {"session", QVariant::fromValue<QObject*>(session.get())}});
        scene->settle(100);
        return scene;
    }
    static QQuickItem* visible(Scene& scene, const QString& name) { return Scene::searchVisible(scene.root(), name); }
    // Unlike visible(), this also finds hidden items, so a caller that needs an item on screen has
    // to check that itself. It looks below the root first and only then in the whole window.
    static QQuickItem* any(Scene& scene, const QString& name) {
        if (auto* item = Scene::search(scene.root(), name)) return item;
        // The child sheet lives in the window's overlay.
        return Scene::search(scene.view().contentItem(), name);
    }
    static void click(Scene& scene, const QString& name) {
        QQuickItem* item = any(scene, name);
        // A failed ASSERT returns from this helper only; the test goes on and its later checks run
        // without the click.
        ASSERT_TRUE(item) << name.toStdString();
        ASSERT_TRUE(item->isVisible()) << name.toStdString();
        QTest::mouseClick(&scene.view(), Qt::LeftButton, {},
                          item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
        scene.settle(100);
    }
    // Sends real key events one at a time and adds to what the field already holds. Characters go
    // through Latin-1, so Chinese text cannot be typed this way.
    static void type(Scene& scene, const QString& text) {
        auto* field = any(scene, "sourcesSearch");
        field->forceActiveFocus();
        for (const QChar c : text) QTest::keyClick(&scene.view(), c.toLatin1());
        scene.settle();
    }
    // The root's "closed" property is a running count, not a flag: a test that reopens the sheet
    // by setting "open" expects 2 after the second close.
    int closed(Scene& scene) { return scene.root()->property("closed").toInt(); }
};

TEST_F(Picker, TypingFiltersTheList) {
    auto scene = show();
    EXPECT_TRUE(visible(*scene, "interface.desk"));
    EXPECT_TRUE(visible(*scene, "interface.usb"));
    EXPECT_TRUE(visible(*scene, "systemAudio"));
    EXPECT_TRUE(visible(*scene, "app.org.example.Player"));
    EXPECT_FALSE(visible(*scene, "noApps"));
    EXPECT_FALSE(visible(*scene, "sourcesBus"));  // one bus: no picker
    EXPECT_EQ(any(*scene, "interface.usb")->property("text").toString(), "USB Audio CODEC · 2 ch · 48000 Hz");

    // Capitals still match the system row, so the filter ignores case. No application matches,
    // which is what brings up the "noApps" row.
    type(*scene, "SYS");
    EXPECT_FALSE(visible(*scene, "interface.desk"));
    EXPECT_TRUE(visible(*scene, "systemAudio"));
    EXPECT_TRUE(visible(*scene, "noApps"));
    // Selects the old query so that the next typing replaces it; otherwise the field would hold
    // "SYSnotes".
    QTest::keyClick(&scene->view(), Qt::Key_A, Qt::ControlModifier);
    type(*scene, "notes");
    EXPECT_FALSE(visible(*scene, "systemAudio"));
    EXPECT_TRUE(visible(*scene, "app.org.example.Notes"));
    EXPECT_FALSE(visible(*scene, "app.org.example.Player"));
    EXPECT_FALSE(visible(*scene, "noApps"));
}

TEST_F(Picker, AddingAnAppMakesTwoCablesAndCloses) {
    auto scene = show();
    click(*scene, "app.org.example.Player");
    EXPECT_EQ(closed(*scene), 1);
    const auto& cables = session->edits().patch.graph.cables;
    ASSERT_EQ(cables.size(), 2u);
    // An application is added as a stereo pair, with one cable panned hard left and the other hard
    // right.
    EXPECT_EQ(cables[0].pan, -1.0);
    EXPECT_EQ(cables[1].pan, 1.0);
    EXPECT_FALSE(session->selected().has_value());

    // Again: nothing added, still closes; the app feeding a bus disables the system row.
    scene->root()->setProperty("open", true);
    scene->settle();
    // any() is used here because the row stays in the list and is only disabled.
    EXPECT_FALSE(any(*scene, "systemAudio")->isEnabled());
    click(*scene, "app.org.example.Player");
    EXPECT_EQ(closed(*scene), 2);
    // The second click finds both channels already wired, so the count stays at 2 and does not
    // grow to 4.
    EXPECT_EQ(session->edits().patch.graph.cables.size(), 2u);
}

TEST_F(Picker, SystemAudioReplacesTheAppsWithTheHint) {
    auto scene = show();
    click(*scene, "systemAudio");
    EXPECT_EQ(closed(*scene), 1);
    scene->root()->setProperty("open", true);
    scene->settle();
    EXPECT_TRUE(visible(*scene, "sourcesHint"));
    EXPECT_FALSE(visible(*scene, "app.org.example.Player"));
    // The missing application rows are not an empty search result, so the hint stands alone
    // without the "noApps" row.
    EXPECT_FALSE(visible(*scene, "noApps"));
}

TEST_F(Picker, TheChosenBusReachesTheWorkspace) {
    // The bus is added before the sheet is shown, because the chooser appears only when there is
    // more than one.
    const auto second = addBus();
    auto scene = show();
    ASSERT_TRUE(visible(*scene, "sourcesBus"));
    click(*scene, "busPicker");
    auto* item = any(*scene, "busItem.Mix 2");
    ASSERT_TRUE(item);
    click(*scene, "busItem.Mix 2");
    auto* workspace = scene->root()->property("workspace").value<QObject*>();
    // Checks the stored choice itself, before a cable is made from it, so a failure shows whether
    // choosing or adding went wrong.
    EXPECT_EQ(workspace->property("busID").toString().toStdString(), second.text());
    click(*scene, "app.org.example.Player");
    EXPECT_EQ(session->edits().patch.graph.cables.at(0).bus, second);

    // A destination naming a removed bus adds to the first bus.
    session->removeSources({LoopSource3::application("org.example.Player", 0), LoopSource3::application("org.example.Player", 1)});
    // Drops "Mix 2", the last of the two buses, while the workspace was last told to use it. The
    // player's sources were removed just before, so cable 0 below can only belong to Notes.
    session->edit([](routing::LoopPatch3& p) { p.graph.buses.pop_back(); });
    ASSERT_EQ(session->edits().patch.graph.buses.size(), 1u);
    scene->root()->setProperty("open", true);
    scene->settle();
    EXPECT_FALSE(visible(*scene, "sourcesBus"));
    click(*scene, "app.org.example.Notes");
    EXPECT_EQ(session->edits().patch.graph.cables.at(0).bus, bus(0));
}

// The header's title, bus chooser and close button sit side by side, never over one another: with a
// second bus at the sheet's own width and in a narrower window.
TEST_F(Picker, TheBusChooserKeepsClearOfTheTitle) {
    addBus();
    auto scene = show();
    QQuickItem* sheet = any(*scene, "audioSources");
    ASSERT_TRUE(sheet);
    // One sheet is resized in place, so each width also tests the layout's reaction to a change.
    // The trace adds the width to any failure message.
    for (const double width : {390.0, 300.0, 250.0}) {
        SCOPED_TRACE(width);
        sheet->setWidth(width);
        scene->settle(60);
        QQuickItem* title = visible(*scene, "sourcesTitle");
        QQuickItem* chooser = visible(*scene, "sourcesBus");
        QQuickItem* close = visible(*scene, "sourcesClose");
        ASSERT_TRUE(title && chooser && close);
        // Joins an item's rectangle with those of its visible direct children, in scene
        // coordinates; deeper descendants are not included.
        const auto box = [](QQuickItem* item) {
            // What the item draws: its own box and its children's.
            QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            for (QQuickItem* child : item->childItems())
                if (child->isVisible()) r |= child->mapRectToScene(QRectF(0, 0, child->width(), child->height()));
            return r;
        };
        const QRectF t = box(title), b = box(chooser), c = box(close);
        // A title item may be wider than its text, so the smaller of the two widths counts. With
        // an item 200 wide and text 120 wide, the painted edge lies 120 from the left, and free
        // space beyond it is no overlap.
        const double painted = title->mapRectToScene(QRectF(0, 0, std::min(title->width(), title->property("contentWidth").toDouble()), 1)).right();
        EXPECT_LE(painted, b.left() + 0.5) << "the title runs under the bus chooser";
        EXPECT_LE(b.right(), c.left() + 0.5) << "the bus chooser runs under the close button";
        EXPECT_GE(t.left(), sheet->mapRectToScene(QRectF(0, 0, 1, 1)).left());
        EXPECT_LE(c.right(), sheet->mapRectToScene(QRectF(0, 0, sheet->width(), 1)).right() + 0.5);
    }
}

TEST_F(Picker, AnInterfaceOpensItsChannelSheet) {
    // Gives the interface a map before the sheet opens: channel 0 alone, panned to the centre. The
    // channel sheet must show this and not start blank.
    session->configureInputs("usb", {{bus(0), {{0, 0.0}}}});
    auto scene = show();
    type(*scene, "usb");
    click(*scene, "interface.usb");
    auto* sheet = any(*scene, "audioInputs");
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(sheet->isVisible());
    EXPECT_TRUE(any(*scene, "channel.0")->property("checked").toBool());  // its current map
    QTest::keyClick(&scene->view(), Qt::Key_Escape);
    scene->settle(300);
    // The closed sheet may be either destroyed or just hidden; both count as gone, hence the null
    // test before isVisible.
    EXPECT_FALSE(any(*scene, "audioInputs") && any(*scene, "audioInputs")->isVisible());
    // Escape belongs to the sheet on top: it closes the channel sheet and leaves the picker open.
    EXPECT_EQ(closed(*scene), 0);
    EXPECT_EQ(any(*scene, "sourcesSearch")->property("text").toString(), "usb");  // the query is kept

    click(*scene, "interface.usb");
    click(*scene, "stereo.0");
    click(*scene, "inputsApply");
    scene->settle(300);
    EXPECT_EQ(closed(*scene), 1);
    // Applying replaces the old map instead of adding to it: the centred channel 0 becomes the
    // left half of a pair, with channel 1 on the right. It also closes both sheets, where Escape
    // closed only one.
    EXPECT_EQ(session->inputMap("usb"), (LoopChannelMap3{{bus(0), {{0, -1.0}, {1, 1.0}}}}));
    EXPECT_FALSE(any(*scene, "audioInputs") && any(*scene, "audioInputs")->isVisible());
}

TEST_F(Picker, EscapeCloses) {
    auto scene = show();
    // With text in the search field, a single Escape must still close the sheet and not merely
    // clear the query.
    type(*scene, "x");
    QTest::keyClick(&scene->view(), Qt::Key_Escape);
    scene->settle();
    EXPECT_EQ(closed(*scene), 1);
}

TEST_F(Picker, Screens) {
    for (const QString skin : {"classic", "sky", "candy"})
        for (bool english : {true, false}) {
            // Set before show() so that the sheet loads in this language, and put in the loop body
            // so that it outlives the scene. Three skins, two languages and two states give twelve
            // images.
            quillmar::testing::English language(english);
            const QString suffix = QStringLiteral("%1-%2").arg(skin, english ? "en" : "zh");
            auto scene = show(skin);
            quillmar::testing::save(scene->grab(), "sources-picker-" + suffix);
            type(*scene, "o");
            quillmar::testing::save(scene->grab(), "sources-picker-filtered-" + suffix);
        }
    // Two buses show the bus picker; an app feeding a bus disables the system row.
    addBus();
    // One channel of one application is enough to disable the system row; the second channel need
    // not be wired.
    session->add({LoopSource3::application("org.example.Player", 0)}, bus(0));
    for (const QString skin : {"classic", "sky"}) {
        // Classic is shot in English and sky in Chinese, so two images cover both languages.
        quillmar::testing::English language(skin == "classic");
        auto scene = show(skin);
        EXPECT_TRUE(visible(*scene, "sourcesBus"));
        EXPECT_FALSE(any(*scene, "systemAudio")->isEnabled());
        quillmar::testing::save(scene->grab(), QStringLiteral("sources-picker-buses-%1").arg(skin));
    }
}

}  // namespace
