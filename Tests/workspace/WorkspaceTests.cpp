// The routing workspace over a real routing session on a fake sound server, driven offscreen by mouse
// and keys: ownership and Retry, the title row and its menu-bar place, the panes and their hosted views,
// the toolbar with buses and presets, the cable row and the monitor picker; screenshots of both forms.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "frame/StudioLanguage.h"
#include "frame_gui/Scene.h"
#include "platform/appicons/DesktopEntries.h"
#include "platform/appicons/fake/FakeDesktopEntries.h"
#include "platform/audio/Audio.h"
#include "platform/audio/VirtualDevices.h"
#include "platform/audio/fake/FakeAudio.h"
#include "platform/defaults/fake/MemoryDefaults.h"
#include "routing/LoopPresets3.h"
#include "routing/LoopSession3.h"
#include "support/Screens.h"

using namespace quillmar;
using namespace quillmar::routing;
using quillmar::testing::Scene;
namespace fs = std::filesystem;

namespace {

template <class P>
bool waitFor(P done, int ms = 5'000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Searches the whole window, popups and dialogs included; only visible items when `shown`.
QQuickItem* search(QQuickItem* item, const QString& name, bool shown) {
    if (shown && !item->isVisible()) return nullptr;
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = search(child, name, shown)) return found;
    return nullptr;
}

// The menu item that opens the submenu of that name.
QQuickItem* submenuItem(QQuickItem* item, const QString& name) {
    if (!item->isVisible()) return nullptr;
    if (auto* sub = item->property("subMenu").value<QObject*>(); sub && sub->objectName() == name) return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = submenuItem(child, name)) return found;
    return nullptr;
}

struct Workspace : ::testing::Test {
    std::shared_ptr<platform::FakeAudio> audio = std::make_shared<platform::FakeAudio>();
    std::shared_ptr<platform::FakeDesktopEntries> entries = std::make_shared<platform::FakeDesktopEntries>();
    std::shared_ptr<platform::AudioSystem> previousAudio;
    std::shared_ptr<platform::DesktopEntries> previousEntries;
    platform::AudioGraph graph;
    platform::MemoryDefaults prefs;
    fs::path leases;
    std::unique_ptr<LoopSession3> session;
    std::unique_ptr<Scene> scene;

    void SetUp() override {
        frame::StudioLanguage::shared().setEnglish(true);
        previousAudio = platform::installAudioSystem(audio);
        previousEntries = platform::installDesktopEntries(entries);
        std::string pattern = (fs::temp_directory_path() / "workspace-leases-XXXXXX").string();
        ASSERT_TRUE(mkdtemp(pattern.data()));
        leases = pattern;
        fs::remove(LoopPresets3::file());
        device(1, "desk", "Desk", "Audio/Source", {"FL", "FR", "AUX2", "AUX3"});
        device(2, "speakers", "Speakers", "Audio/Sink", {"FL", "FR"});
        device(3, "mono", "Mono", "Audio/Sink", {"MONO"});
        device(4, "phones", "Phones", "Audio/Sink", {"FL", "FR"});
        audio->setGraph(graph);
        session = std::make_unique<LoopSession3>(prefs, leases);
    }
    void TearDown() override {
        scene.reset();
        session.reset();
        platform::installAudioSystem(previousAudio);
        platform::installDesktopEntries(previousEntries);
        fs::remove_all(leases);
        fs::remove(LoopPresets3::file());
        frame::StudioLanguage::shared().setEnglish(false);
    }
    void device(std::uint32_t id, std::string name, std::string description, std::string mediaClass,
                std::vector<std::string> positions) {
        platform::AudioNodeInfo n;
        n.id = id;
        n.name = std::move(name);
        n.description = std::move(description);
        n.mediaClass = std::move(mediaClass);
        n.channels = int(positions.size());
        n.positions = std::move(positions);
        n.rate = 48'000;
        graph.nodes.push_back(n);
    }

    void show(bool window = true, QVariantMap more = {}) {
        more.insert("session", QVariant::fromValue<QObject*>(session.get()));
        more.insert("windowToolbar", window);
        scene = std::make_unique<Scene>(QStringLiteral("WorkspaceSheet.qml"), more);
        waitFor([&] { return !session->outputs().empty(); }, 2'000);
        scene->settle(150);
    }
    QQuickItem* find(const char* name, bool shown = true) {
        return search(scene->view().contentItem(), QString::fromLatin1(name), shown);
    }
    QQuickItem* workspace() { return find("sheet.workspace", false); }
    void click(QQuickItem* item) {
        ASSERT_NE(item, nullptr);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(&scene->view(), Qt::LeftButton, {}, centre.toPoint());
        scene->settle(250);
    }
    void click(const char* name) {
        QQuickItem* item = find(name);
        ASSERT_NE(item, nullptr) << name;
        click(item);
    }
    void openSubmenu(const char* name) {
        QQuickItem* item = submenuItem(scene->view().contentItem(), QString::fromLatin1(name));
        ASSERT_NE(item, nullptr) << name;
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        click(item);
    }
    void type(const QString& text) {
        for (QChar c : text) QTest::keyClick(&scene->view(), c.toLatin1());
        scene->settle(50);
    }
    const LoopPatch3& patch() const { return session->edits().patch; }
    std::size_t steps() const { return session->edits().history.ledger.past.size(); }
    Uuid mix() const { return patch().graph.buses[0].id; }
    bool visible(const char* name) { return find(name) != nullptr; }
};

}  // namespace

TEST_F(Workspace, OwnedElsewhereShowsTheReasonAndRetryOnly) {
    LoopSession3 other(prefs, leases);
    other.open();
    ASSERT_TRUE(other.ownsWorkspace());
    show(true);
    EXPECT_FALSE(session->ownsWorkspace());
    QQuickItem* reason = find("audio.notOwned");
    ASSERT_NE(reason, nullptr);
    EXPECT_EQ(reason->property("text").toString(),
              "Audio routing is already open. Close the other routing window first.");
    EXPECT_TRUE(visible("audio.retry"));
    EXPECT_TRUE(visible("studio.titleBar"));  // the window can still be moved and closed
    EXPECT_FALSE(visible("audio.workspaceTitle"));
    EXPECT_FALSE(visible("audio.primary"));
    EXPECT_FALSE(visible("audio.header"));
    EXPECT_FALSE(visible("audio.canvasHost"));

    click("audio.retry");
    EXPECT_FALSE(session->ownsWorkspace());  // still held
    other.close();
    click("audio.retry");
    EXPECT_TRUE(session->ownsWorkspace());
    EXPECT_FALSE(visible("audio.retry"));
    EXPECT_TRUE(visible("audio.workspaceTitle"));
    EXPECT_TRUE(visible("audio.more"));
    EXPECT_TRUE(visible("audio.welcome"));
}

TEST_F(Workspace, TheMenuBarSitsUnderTheTitleRowInTheWindowOnly) {
    show(true, {{"withMenuBar", true}});
    QQuickItem* bar = find("sheet.menuBar");
    QQuickItem* title = find("studio.titleBar");
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(title, nullptr);
    const QPointF barTop = bar->mapToScene({0, 0});
    EXPECT_EQ(barTop.y(), title->mapToScene({0, title->height()}).y());
    EXPECT_EQ(bar->width(), workspace()->width());
    EXPECT_LT(barTop.y() + bar->height(), find("audio.welcome")->mapToScene({0, 0}).y() + 1);
    scene.reset();

    show(false, {{"withMenuBar", true}});
    EXPECT_FALSE(visible("sheet.menuBar"));
    EXPECT_FALSE(visible("studio.titleBar"));
    EXPECT_TRUE(visible("audio.header"));
}

TEST_F(Workspace, WelcomeUntilThePatchIsTouchedThenTheCanvasPlaceholder) {
    show(true);
    ASSERT_TRUE(session->ownsWorkspace());
    EXPECT_TRUE(visible("audio.welcome"));
    EXPECT_TRUE(visible("audio.addSource"));
    EXPECT_FALSE(visible("audio.canvasHost"));
    EXPECT_FALSE(visible("audio.bottomBar"));

    // Add bus from the toolbar's menu: Mix 2, appended, chosen for the picker.
    click("audio.more");
    click("audio.addBus");
    ASSERT_EQ(patch().graph.buses.size(), 2u);
    EXPECT_EQ(patch().graph.buses[1].name, "Mix 2");
    EXPECT_TRUE(patch().graph.buses[1].record);
    EXPECT_FALSE(patch().graph.buses[1].monitor);
    EXPECT_EQ(workspace()->property("busID").toString(), QString::fromStdString(patch().graph.buses[1].id.text()));
    EXPECT_FALSE(visible("audio.welcome"));
    QQuickItem* canvas = find("audio.canvasHost");
    ASSERT_NE(canvas, nullptr);
    EXPECT_FALSE(canvas->property("registered").toBool());  // the registry's labelled placeholder
    EXPECT_TRUE(visible("audio.bottomBar"));

    // A stale selection shows no row.
    session->select(Uuid::make());
    scene->settle();
    EXPECT_FALSE(visible("audio.cableRow"));

    // The picker sheet opens over the placeholder of its name, for the new bus.
    click("audio.primary");
    EXPECT_TRUE(workspace()->property("chooseApp").toBool());
    QQuickItem* picker = find("AudioSources3");
    ASSERT_NE(picker, nullptr);
    EXPECT_FALSE(picker->property("registered").toBool());
    click("audio.pickerClose");
    EXPECT_FALSE(workspace()->property("chooseApp").toBool());
}

TEST_F(Workspace, AddBusNamesTheFirstFreeMixAndStopsAtEight) {
    show(true);
    const struct {
        std::vector<const char*> names;
        const char* added;
    } cases[] = {{{"Mix", "Mix 2"}, "Mix 3"}, {{"Mix", "Mix 3"}, "Mix 2"}, {{"Mix", "Mix 2", "Mix 4"}, "Mix 3"},
                 {{"Mix", "Mix 2", "Mix 3", "Mix 4", "Mix 5", "Mix 6", "Mix 7"}, "Mix 8"}};
    for (const auto& c : cases) {
        session->edit([&](LoopPatch3& p) {
            p.graph.buses.clear();
            for (const char* n : c.names) p.graph.buses.push_back(LoopBus3::make(n));
        });
        scene->settle();
        click("audio.more");
        QQuickItem* item = find("audio.addBus");
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->isEnabled());
        click(item);
        ASSERT_EQ(patch().graph.buses.size(), c.names.size() + 1);
        EXPECT_EQ(patch().graph.buses.back().name, c.added);
    }
    // Eight buses: the item is disabled.
    click("audio.more");
    QQuickItem* item = find("audio.addBus");
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->isEnabled());
    QTest::keyClick(&scene->view(), Qt::Key_Escape);
    scene->settle(200);

    // A refused edit still sets the picker's bus: with the workspace closed nothing changes but `busID`.
    session->close();
    scene->settle();
    const auto buses = patch().graph.buses.size();
    const QString before = workspace()->property("busID").toString();
    QMetaObject::invokeMethod(workspace(), "addBus");
    EXPECT_NE(workspace()->property("busID").toString(), before);
    EXPECT_FALSE(workspace()->property("busID").toString().isEmpty());
    EXPECT_EQ(patch().graph.buses.size(), buses);
}

TEST_F(Workspace, PresetsSaveLoadAndDeleteOnlyOnConfirmation) {
    show(true);
    // Untouched and nothing stored: the submenu is disabled.
    click("audio.more");
    QQuickItem* presets = submenuItem(scene->view().contentItem(), "audio.presets");
    ASSERT_NE(presets, nullptr);
    EXPECT_FALSE(presets->isEnabled());
    click("audio.addBus");

    // Save as…: the typed name goes as typed and stays in the field.
    click("audio.more");
    openSubmenu("audio.presets");
    click("audio.savePreset");
    ASSERT_TRUE(workspace()->property("save").toBool());
    QQuickItem* field = find("audio.saveName");
    ASSERT_NE(field, nullptr);
    click(field);
    type("  a ");
    EXPECT_EQ(workspace()->property("name").toString(), "  a ");
    click("audio.saveConfirm");
    EXPECT_FALSE(workspace()->property("save").toBool());
    EXPECT_EQ(workspace()->property("name").toString(), "  a ");
    EXPECT_EQ(session->presetNames(), std::vector<std::string>{"a"});

    // New patch, then load it back.
    click("audio.more");
    openSubmenu("audio.presets");
    click("audio.newPatch");
    EXPECT_EQ(patch().graph.buses.size(), 1u);
    EXPECT_TRUE(visible("audio.welcome"));
    click("audio.more");
    openSubmenu("audio.presets");
    EXPECT_FALSE(find("audio.savePreset")->isEnabled());  // empty, but a stored preset still loads
    click("audio.load.a");
    EXPECT_EQ(patch().graph.buses.size(), 2u);
    QQuickItem* message = find("audio.message");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->property("text").toString(), "Check sources and monitoring before starting.");

    // Delete: Cancel keeps it and clears `removing`; the named button removes it.
    click("audio.more");
    openSubmenu("audio.presets");
    openSubmenu("audio.deleteMenu");
    click("audio.delete.a");
    EXPECT_EQ(workspace()->property("removing").toString(), "a");
    QQuickItem* confirm = find("audio.deleteConfirm");
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->property("text").toString(), "a");
    click("audio.deleteCancel");
    EXPECT_EQ(workspace()->property("removing").toString(), "");
    EXPECT_EQ(session->presetNames(), std::vector<std::string>{"a"});
    click("audio.more");
    openSubmenu("audio.presets");
    openSubmenu("audio.deleteMenu");
    click("audio.delete.a");
    QTest::keyClick(&scene->view(), Qt::Key_Escape);  // dismissed another way
    scene->settle(250);
    EXPECT_EQ(workspace()->property("removing").toString(), "");
    EXPECT_EQ(session->presetNames(), std::vector<std::string>{"a"});
    click("audio.more");
    openSubmenu("audio.presets");
    openSubmenu("audio.deleteMenu");
    click("audio.delete.a");
    click("audio.deleteConfirm");
    EXPECT_TRUE(session->presetNames().empty());
    // No names: no Delete submenu.
    click("audio.more");
    openSubmenu("audio.presets");
    EXPECT_EQ(submenuItem(scene->view().contentItem(), "audio.deleteMenu"), nullptr);
}
