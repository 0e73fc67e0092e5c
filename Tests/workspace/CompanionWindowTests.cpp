// The companion's own window, loaded as the program loads it, on a fake sound server: its standard controls
// (the save prompt's field and dialog, the cable row's sliders) take the skin's colours in a dark and a
// light skin, with screenshots of both.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqml.h>

#include <filesystem>
#include <memory>
#include <string>

#include "frame/AudioTermination3.h"
#include "frame/SkinScope.h"
#include "platform/audio/Audio.h"
#include "platform/audio/fake/FakeAudio.h"
#include "routing/LoopPresets3.h"
#include "routing/LoopSession3.h"
#include "support/EventLoop.h"
#include "support/Screens.h"

using namespace quillmar;
using namespace quillmar::routing;

namespace {

using quillmar::testing::waitFor;

void settle(int ms = 200) { quillmar::testing::spin({}, std::chrono::milliseconds(ms)); }

// Searches depth first and gives up on a branch at its first invisible item. A null result
// therefore means either that no item has the name or that it is hidden, which lets waitFor use it
// to tell when a control has appeared.
QQuickItem* shown(QQuickItem* item, const QString& name) {
    if (!item->isVisible()) return nullptr;
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = shown(child, name)) return found;
    return nullptr;
}

// Reads the palette as a plain QObject, so its colours can be fetched by property name without
// naming the toolkit's own type.
QObject* paletteOf(QQuickItem* control) { return control->property("palette").value<QObject*>(); }

// Takes a point in the item's own coordinates. For an unscaled item at scene position (100, 40),
// the point (5, 3) reads pixel (105, 43). This holds only while the grabbed image has one pixel
// per scene unit.
QColor pixelAt(const QImage& image, QQuickItem* item, QPointF at) {
    const QPoint p = item->mapToScene(at).toPoint();
    return image.pixelColor(p);
}

// Fixture with a fake audio system in place of the installed one. Each open() builds a new engine
// and window, while the audio system and the termination object last for the whole test. The
// termination object is handed to the QML by pointer, so it has to outlive the engine.
struct CompanionWindow : ::testing::Test {
    std::shared_ptr<platform::FakeAudio> audio = std::make_shared<platform::FakeAudio>();
    std::shared_ptr<platform::AudioSystem> previous;
    frame::AudioTermination3 termination;
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow* window = nullptr;

    void SetUp() override {
        std::error_code ignored;
        // A presets file left by an earlier run would change what the window starts with. The
        // error code overload keeps a missing file from throwing.
        std::filesystem::remove(LoopPresets3::file(), ignored);
        platform::AudioGraph graph;
        platform::AudioNodeInfo desk;
        desk.id = 1;
        desk.name = "desk";
        desk.description = "Desk";
        desk.mediaClass = "Audio/Source";
        desk.channels = 2;
        desk.positions = {"FL", "FR"};
        desk.rate = 48'000;
        graph.nodes.push_back(desk);
        // Copied from the source, so the sink has the same two channels, positions and rate; only
        // its identity and its media class differ.
        platform::AudioNodeInfo speakers = desk;
        speakers.id = 2;
        speakers.name = "speakers";
        speakers.description = "Speakers";
        speakers.mediaClass = "Audio/Sink";
        graph.nodes.push_back(speakers);
        audio->setGraph(graph);
        // The system that was installed before is kept, so TearDown can put it back for the next
        // test.
        previous = platform::installAudioSystem(audio);
    }
    void TearDown() override {
        // The engine goes first, so the window and what it owns are destroyed while the fake audio
        // system is still installed.
        engine.reset();
        platform::installAudioSystem(previous);
        std::error_code ignored;
        std::filesystem::remove(LoopPresets3::file(), ignored);
    }
    // The ASSERT lines return from this method only, so a caller has to check HasFatalFailure()
    // before it uses the window.
    void open(const QString& skin) {
        engine = std::make_unique<QQmlApplicationEngine>();
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        // Initial properties have to be set before load(), because they are applied while the root
        // object is being created.
        engine->setInitialProperties({{"termination", QVariant::fromValue(&termination)}});
        engine->load(QUrl(QStringLiteral("qrc:/quillmar/windows/CompanionWindow.qml")));
        ASSERT_FALSE(engine->rootObjects().isEmpty());
        window = qobject_cast<QQuickWindow*>(engine->rootObjects().first());
        ASSERT_TRUE(window);
        // The skin is set on the finished window, so its controls have to follow a change and not
        // just a starting value.
        skinOf()->setSkin(skin);
        ASSERT_TRUE(waitFor([&] { return find("audio.welcome") != nullptr; }));
    }
    // Passing true creates the attached object if the window has none yet, so setting and reading
    // the skin go through the same object.
    frame::SkinAttached* skinOf() {
        return qobject_cast<frame::SkinAttached*>(qmlAttachedPropertiesObject<frame::SkinScope>(window, true));
    }
    QQuickItem* find(const char* name) { return shown(window->contentItem(), QString::fromLatin1(name)); }
    // The session is reached through the workspace item, so this returns null while that item is
    // hidden or not yet created.
    LoopSession3* session() {
        QQuickItem* workspace = find("audio.workspace");
        return workspace ? qobject_cast<LoopSession3*>(workspace->property("session").value<QObject*>()) : nullptr;
    }
};

}  // namespace

TEST_F(CompanionWindow, StockControlsTakeTheSkinInADarkAndALightSkin) {
    const struct {
        const char* skin;
        bool light;
        bool english;
    } looks[] = {{"classic", false, true}, {"classic", false, false}, {"sky", true, true}, {"sky", true, false}};
    for (const auto& look : looks) {
        SCOPED_TRACE(look.skin + std::string(look.english ? " en" : " zh"));
        // Set before open(), so the window is loaded in the language under test, and kept in scope
        // until the end of the pass.
        quillmar::testing::English language(look.english);
        open(QString::fromLatin1(look.skin));
        if (HasFatalFailure()) return;
        frame::SkinAttached* skin = skinOf();
        // Confirms that the skin really is of the expected kind, since the ink colour below and
        // the lightness check near the end depend on it.
        ASSERT_EQ(skin->isLight(), look.light);
        const QColor ink = look.light ? QColor("#202739") : QColor(Qt::white);

        // The cable row's sliders, under a selected cable.
        LoopSession3* routing = session();
        ASSERT_NE(routing, nullptr);
        // The sliders need a cable to act on, so input channel 0 is patched to the first bus and
        // the first cable in the graph is then selected.
        routing->patch(LoopSource3::input(0), routing->edits().patch.graph.buses.at(0).id);
        routing->select(routing->edits().patch.graph.cables.at(0).id);
        ASSERT_TRUE(waitFor([&] { return find("audio.cableGain") != nullptr; }));
        for (const char* name : {"audio.cableGain", "audio.cablePan"}) {
            QObject* palette = paletteOf(find(name));
            ASSERT_NE(palette, nullptr) << name;
            EXPECT_EQ(palette->property("window").value<QColor>(), skin->panel()) << name;
            EXPECT_EQ(palette->property("mid").value<QColor>(), skin->outline()) << name;
        }

        // The save prompt: its field and its dialog in the skin, the typed text in the window's ink.
        find("audio.workspace")->setProperty("save", true);
        QQuickItem* field = nullptr;
        // The assignment inside the condition keeps the item that ended the wait, so field is set
        // once this passes.
        ASSERT_TRUE(waitFor([&] { return (field = find("audio.saveName")) != nullptr; }));
        // Looked up among the window's child objects, because find() walks visible items only and
        // a dialog need not be an item.
        QObject* dialog = window->findChild<QObject*>(QStringLiteral("audio.savePrompt"));
        ASSERT_NE(dialog, nullptr);
        auto* prompt = dialog->property("background").value<QQuickItem*>();
        ASSERT_NE(prompt, nullptr);
        settle(400);
        // The keys are sent to the window, which passes them to the item with active focus.
        field->forceActiveFocus();
        for (char c : std::string("Podcast")) QTest::keyClick(window, c);
        settle(200);
        EXPECT_EQ(field->property("text").toString(), "Podcast");
        EXPECT_EQ(field->property("color").value<QColor>(), ink);
        EXPECT_EQ(paletteOf(field)->property("placeholderText").value<QColor>(), skin->muted());

        const QImage image = window->grabWindow();
        ASSERT_FALSE(image.isNull());
        quillmar::testing::save(image, QStringLiteral("companion-window-save-%1-%2")
                                           .arg(QString::fromLatin1(look.skin), look.english ? "en" : "zh"));
        // The field's own background, past its text, and the dialog's, above its title.
        const QColor fieldBack = pixelAt(image, field, QPointF(field->width() - 8, field->height() / 2));
        const QColor dialogBack = pixelAt(image, prompt, QPointF(prompt->width() / 2, 3));
        // rgb() leaves the alpha out, so the grabbed pixel and the skin's colour are compared by
        // red, green and blue alone.
        EXPECT_EQ(fieldBack.rgb(), skin->surface().rgb()) << fieldBack.name().toStdString();
        EXPECT_EQ(dialogBack.rgb(), skin->panel().rgb()) << dialogBack.name().toStdString();
        // Lightness runs from 0 to 255. Checking the side of the middle catches a skin whose
        // surface matches the pixel but is dark where it should be light, or the reverse.
        EXPECT_EQ(fieldBack.lightness() > 128, look.light) << fieldBack.name().toStdString();

        QTest::keyClick(window, Qt::Key_Escape);
        settle(200);
        routing->select(std::nullopt);
        // Destroys the window, so window, skin, routing and the item pointers must not be used
        // again until the next pass has called open().
        engine.reset();
        settle(100);
    }
}
