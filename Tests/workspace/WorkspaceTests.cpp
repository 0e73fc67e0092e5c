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

#include "appaudio/PlaybackRack3.h"
#include "frame/EditCommands3.h"
#include "frame/StudioLanguage.h"
#include "frame_gui/Scene.h"
#include "platform/appicons/DesktopEntries.h"
#include "platform/audio/Audio.h"
#include "platform/audio/VirtualDevices.h"
#include "platform/audio/fake/FakeAudio.h"
#include "platform/defaults/fake/MemoryDefaults.h"
#include "routing/LoopPresets3.h"
#include "routing/LoopSession3.h"
#include "support/RoutingGraph.h"
#include "support/Screens.h"
#include "workspace/WorkspaceTexts3.h"

using namespace quillmar;
using namespace quillmar::routing;
using quillmar::testing::Scene;
namespace fs = std::filesystem;

namespace {

using quillmar::test::TestSession;
using quillmar::test::waitFor;

// Searches the whole window, popups and dialogs included; only visible items when `shown`.
QQuickItem* search(QQuickItem* item, const QString& name, bool shown) {
    // A hidden item ends the search of its whole branch. Nothing is lost by that, because Qt Quick
    // reports the children of a hidden item as not visible too.
    if (shown && !item->isVisible()) return nullptr;
    if (item->objectName() == name) return item;
    // The walk is depth first over the visual tree, so if two items share a name, the one met
    // first is returned.
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = search(child, name, shown)) return found;
    return nullptr;
}

// The menu item that opens the submenu of that name.
QQuickItem* submenuItem(QQuickItem* item, const QString& name) {
    // Entries of a closed menu are not found, so a test has to open the parent menu before it
    // looks for a nested one.
    if (!item->isVisible()) return nullptr;
    // Items without a subMenu property give a null pointer here and are passed over. The result is
    // the entry in the parent menu, which can be clicked, and not the submenu itself.
    if (auto* sub = item->property("subMenu").value<QObject*>(); sub && sub->objectName() == name) return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = submenuItem(child, name)) return found;
    return nullptr;
}

// Fixture in which each test gets its own preferences, session and scene, while the sound graph
// and the leases come from RoutingGraph. A test builds its state through the session, calls show()
// to load the sheet, then clicks items by object name and checks both the items and the session's
// patch.
struct Workspace : ::testing::Test, test::RoutingGraph {
    platform::MemoryDefaults prefs;
    std::unique_ptr<TestSession> session;
    std::unique_ptr<Scene> scene;

    void SetUp() override {
        // The language is shared by the whole process and the tests compare English texts.
        // TearDown sets it back to Chinese for whatever runs next.
        frame::StudioLanguage::shared().setEnglish(true);
        device(1, "desk", "Desk", "Audio/Source", {"FL", "FR", "AUX2", "AUX3"});
        device(2, "speakers", "Speakers", "Audio/Sink", {"FL", "FR"});
        device(3, "mono", "Mono", "Audio/Sink", {"MONO"});
        // This is the fourth node, at index 3. The monitor picker test erases it by that position,
        // so devices must not be reordered or inserted before it.
        device(4, "phones", "Phones", "Audio/Sink", {"FL", "FR"});
        publish();
        session = test::quietSession(prefs, leases);
    }
    void TearDown() override {
        // The scene goes first because its QML holds a plain pointer to the session. The routes
        // are then stopped while the session still exists, and the session goes last.
        scene.reset();
        if (session) test::stopRoutes(session->playback());
        session.reset();
        frame::StudioLanguage::shared().setEnglish(false);
    }
    // `window` chooses between the form with its own title row and the embedded one. `more` passes
    // extra properties to the sheet, but cannot replace the two set here, because insert
    // overwrites an equal key.
    void show(bool window = true, QVariantMap more = {}) {
        more.insert("session", QVariant::fromValue<QObject*>(session.get()));
        more.insert("windowToolbar", window);
        scene = std::make_unique<Scene>(QStringLiteral("WorkspaceSheet.qml"), more);
        // The result is not checked, so a session that lists no outputs simply goes on after the
        // timeout.
        waitFor([&] { return !session->outputs().empty(); }, 2'000);
        scene->settle(150);
    }
    QQuickItem* find(const char* name, bool shown = true) {
        return search(scene->view().contentItem(), QString::fromLatin1(name), shown);
    }
    // Looked up even when hidden, so its properties can be read in any state.
    QQuickItem* workspace() { return find("sheet.workspace", false); }
    void click(QQuickItem* item) {
        // A failed ASSERT inside a helper returns from the helper only, and the calling test
        // carries on. Tests that depend on the outcome therefore check it themselves afterwards.
        ASSERT_NE(item, nullptr);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(&scene->view(), Qt::LeftButton, {}, centre.toPoint());
        // The pause gives a menu or dialog time to open or close before the next lookup, which
        // sees visible items only.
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
        click(item);
    }
    void type(const QString& text) {
        // Characters go through Latin-1, so this helper cannot type Chinese text.
        for (QChar c : text) QTest::keyClick(&scene->view(), c.toLatin1());
        scene->settle(50);
    }
    // This is a reference to the live patch, so a test that compares before and after has to take
    // a copy, as the refusal test does.
    const LoopPatch3& patch() const { return session->edits().patch; }
    // The number of undo steps. The drag tests compare it to show that many slider moves were
    // merged into one edit.
    std::size_t steps() const { return session->edits().history.ledger.past.size(); }
    Uuid mix() const { return patch().graph.buses[0].id; }
    bool visible(const char* name) { return find(name) != nullptr; }
    // The reference points into the current patch, so call this again after an edit instead of
    // keeping it. An index past the end throws instead of reading outside the list.
    const LoopCable3& cable(std::size_t i = 0) const { return patch().graph.cables.at(i); }
    // Presses a slider's handle, moves it by `dx` in steps and, unless `hold`, lets go.
    void drag(const char* name, int dx, bool hold = false) {
        QQuickItem* slider = find(name);
        ASSERT_NE(slider, nullptr) << name;
        // The press has to land on the handle itself, whose position depends on the slider's
        // current value, so its centre is looked up at each drag.
        auto* handle = slider->property("handle").value<QQuickItem*>();
        ASSERT_NE(handle, nullptr);
        QPoint at = handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2)).toPoint();
        QTest::mousePress(&scene->view(), Qt::LeftButton, {}, at);
        // Six moves make this a real drag with intermediate values. With dx = -40, integer
        // division gives offsets -6, -13, -20, -26, -33 and -40, so the last move always reaches
        // dx exactly.
        for (int i = 1; i <= 6; ++i) {
            QTest::mouseMove(&scene->view(), at + QPoint(dx * i / 6, 0));
            scene->settle(20);
        }
        // With `hold` the button stays down, and the caller has to release it later.
        if (!hold) QTest::mouseRelease(&scene->view(), Qt::LeftButton, {}, at + QPoint(dx, 0));
        scene->settle(100);
    }
    QString text(const char* name) {
        QQuickItem* item = find(name);
        // The marker keeps a missing or hidden item apart from one whose text is empty.
        return item ? item->property("text").toString() : QStringLiteral("<none>");
    }
};

}  // namespace

TEST_F(Workspace, OwnedElsewhereShowsTheReasonAndRetryOnly) {
    // Both sessions use the same preferences and leases, so the one opened first owns the
    // workspace. It must be opened before show(), or the session under test would take ownership
    // itself.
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

    // The first press checks that Retry cannot take a workspace that is still held. The second,
    // after the owner has closed, takes it and swaps the reason for the normal controls.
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
    // Exact equality: the bar's top edge is the title row's bottom edge, with no gap or overlap
    // between them.
    EXPECT_EQ(barTop.y(), title->mapToScene({0, title->height()}).y());
    EXPECT_EQ(bar->width(), workspace()->width());
    // The extra 1 lets the bar's bottom touch the top of the welcome view, or pass it by less than
    // a pixel.
    EXPECT_LT(barTop.y() + bar->height(), find("audio.welcome")->mapToScene({0, 0}).y() + 1);
    // show() builds the new scene before its assignment destroys the old one. Resetting first
    // keeps two sheets from using the same session at once.
    scene.reset();

    show(false, {{"withMenuBar", true}});
    // The property is set here as well, so its absence shows that the embedded form ignores the
    // request for a menu bar.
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
    // A bus added from the menu starts recorded but not monitored.
    EXPECT_TRUE(patch().graph.buses[1].record);
    EXPECT_FALSE(patch().graph.buses[1].monitor);
    // The sheet holds the chosen bus as the text form of its id, so the comparison goes through
    // text() and not through the bus name.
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

    // The picker sheet opens with the source picker hosted by its name, and its own close ends it.
    click("audio.primary");
    EXPECT_TRUE(workspace()->property("chooseApp").toBool());
    // The lookup goes by the hosted view's own object name, so it fails if the sheet opens with
    // nothing inside it.
    ASSERT_NE(find("audioSources"), nullptr) << "the workspace hosts no source picker";
    click("sourcesClose");
    EXPECT_FALSE(workspace()->property("chooseApp").toBool());
}

TEST_F(Workspace, AddBusNamesTheFirstFreeMixAndStopsAtEight) {
    show(true);
    const struct {
        std::vector<const char*> names;
        const char* added;
    } cases[] = {{{"Mix", "Mix 2"}, "Mix 3"}, {{"Mix", "Mix 3"}, "Mix 2"}, {{"Mix", "Mix 2", "Mix 4"}, "Mix 3"},
                 {{"Mix", "Mix 2", "Mix 3", "Mix 4", "Mix 5", "Mix 6", "Mix 7"}, "Mix 8"}};
    // The row with seven names must stay last. It leaves eight buses behind, and the check for the
    // disabled item after the loop relies on that.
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
        // The size is asserted before back() is read, so a click that added nothing ends the test
        // here and is not mistaken for a wrong name.
        ASSERT_EQ(patch().graph.buses.size(), c.names.size() + 1);
        EXPECT_EQ(patch().graph.buses.back().name, c.added);
    }
    // Eight buses: the item is disabled.
    click("audio.more");
    QQuickItem* item = find("audio.addBus");
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->isEnabled());
    // A disabled item does not close the menu, so Escape does it before the next step.
    QTest::keyClick(&scene->view(), Qt::Key_Escape);
    scene->settle(200);

    // A refused edit still sets the picker's bus: with the workspace closed nothing changes but `busID`.
    session->close();
    scene->settle();
    // Both values are read after the close, so the comparison covers the call to addBus and not
    // what closing itself may change.
    const auto buses = patch().graph.buses.size();
    const QString before = workspace()->property("busID").toString();
    // The method is called directly because no menu click can reach it in this state.
    QMetaObject::invokeMethod(workspace(), "addBus");
    EXPECT_NE(workspace()->property("busID").toString(), before);
    EXPECT_FALSE(workspace()->property("busID").toString().isEmpty());
    EXPECT_EQ(patch().graph.buses.size(), buses);
}

TEST_F(Workspace, PresetsSaveLoadAndDeleteOnlyOnConfirmation) {
    show(true);
    // Untouched and nothing stored: the submenu is disabled.
    click("audio.more");
    // The entry has no name of its own to search for, so it is found through the submenu it opens.
    // It is visible but disabled, which is why isEnabled() is tested and not presence.
    QQuickItem* presets = submenuItem(scene->view().contentItem(), "audio.presets");
    ASSERT_NE(presets, nullptr);
    EXPECT_FALSE(presets->isEnabled());
    // The menu is still open from the check above. The added bus makes the patch worth saving and
    // enables the presets entry.
    click("audio.addBus");

    // Save as…: the typed name goes as typed and stays in the field.
    click("audio.more");
    openSubmenu("audio.presets");
    click("audio.savePreset");
    ASSERT_TRUE(workspace()->property("save").toBool());
    QQuickItem* field = find("audio.saveName");
    ASSERT_NE(field, nullptr);
    // The click gives the field focus. Without it the typed keys would go elsewhere in the window.
    click(field);
    type("  a ");
    EXPECT_EQ(workspace()->property("name").toString(), "  a ");
    click("audio.saveConfirm");
    EXPECT_FALSE(workspace()->property("save").toBool());
    EXPECT_EQ(workspace()->property("name").toString(), "  a ");
    // The session stores the trimmed name: "  a " becomes "a", while the field above keeps the
    // spaces.
    EXPECT_EQ(session->presetNames(), std::vector<std::string>{"a"});

    // New patch, then load it back.
    click("audio.more");
    openSubmenu("audio.presets");
    click("audio.newPatch");
    // A new patch has one bus again and counts as untouched, so the welcome view returns.
    EXPECT_EQ(patch().graph.buses.size(), 1u);
    EXPECT_TRUE(visible("audio.welcome"));
    click("audio.more");
    openSubmenu("audio.presets");
    EXPECT_FALSE(find("audio.savePreset")->isEnabled());  // empty, but a stored preset still loads
    click("audio.load.a");
    // Two buses prove the load, since the new patch before it had one.
    EXPECT_EQ(patch().graph.buses.size(), 2u);
    QQuickItem* message = find("audio.message");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->property("text").toString(), "Check sources and monitoring before starting.");

    // Delete: Cancel keeps it and clears `removing`; the named button removes it.
    click("audio.more");
    openSubmenu("audio.presets");
    // Each level has to be opened in turn, because the search for a submenu's entry only sees
    // menus already on screen.
    openSubmenu("audio.deleteMenu");
    click("audio.delete.a");
    EXPECT_EQ(workspace()->property("removing").toString(), "a");
    QQuickItem* confirm = find("audio.deleteConfirm");
    ASSERT_NE(confirm, nullptr);
    // The confirm button carries the preset's name, so the user can see which one would go.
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
    // Escape has to clear the pending name just as Cancel does, or a later confirmation could act
    // on a name left over from an abandoned prompt.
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
    // The loaded patch still has two buses, which keeps the presets entry enabled with nothing
    // stored. That is why the submenu can be opened here to show that Delete is missing.
    openSubmenu("audio.presets");
    EXPECT_EQ(submenuItem(scene->view().contentItem(), "audio.deleteMenu"), nullptr);
}

TEST_F(Workspace, TheCableRowEditsTheSelectedCable) {
    show(true);
    const auto right = LoopSource3::application("org.example.Player", 1);
    const auto left = LoopSource3::application("org.example.Player", 0);
    // The order fixes the indices used below: cable 0 is the app's right side, 1 its left side and
    // 2 the input.
    session->patch(right, mix());
    session->patch(left, mix());
    session->patch(LoopSource3::input(2), mix());
    session->select(cable(2).id);
    scene->settle(200);
    ASSERT_TRUE(visible("audio.cableRow"));
    // The bus is stored as "Mix" but labelled "Main mix", as in the monitor texts.
    EXPECT_TRUE(text("audio.cableLabel").endsWith(" → Main mix")) << text("audio.cableLabel").toStdString();
    EXPECT_EQ(text("audio.cableGainText"), "+0.0 dB");
    EXPECT_EQ(text("audio.cablePanText"), "C");

    // One slider drag while idle is one undo step.
    const auto before = steps();
    drag("audio.cableGain", -40);
    EXPECT_LT(cable(2).gainDB, -1);
    EXPECT_EQ(steps(), before + 1);
    // The exact value depends on the slider's width in pixels, so the label is compared with the
    // formatter's result for whatever gain the drag produced.
    EXPECT_EQ(text("audio.cableGainText").toStdString(), workspace::gainReadout(cable(2).gainDB));
    drag("audio.cablePan", 30);
    EXPECT_GT(cable(2).pan, 0.05);
    EXPECT_EQ(steps(), before + 2);
    EXPECT_EQ(text("audio.cablePanText").toStdString(), workspace::panReadout(cable(2).pan));

    // Mute pad, then Reset from the menu: an input goes to the centre, app sides hard left and right.
    click("audio.cableMute");
    EXPECT_TRUE(cable(2).muted);
    click("audio.cableMenu");
    click("audio.cableReset");
    EXPECT_EQ(cable(2).gainDB, 0);
    EXPECT_EQ(cable(2).pan, 0);
    // Both app cables are first moved away from their defaults. Otherwise a reset that did nothing
    // could pass.
    session->edit([&](LoopPatch3& p) {
        p.graph.cables[0].pan = 0.2;
        p.graph.cables[1].pan = 0.5;
        p.graph.cables[1].gainDB = -3;
    });
    // Cable 0 is side 1 and returns to 1.0, and cable 1 is side 0 and returns to -1.0. These are
    // the values defaultPan() gives for the two sides.
    for (const auto& [index, pan] : {std::pair{0, 1.0}, std::pair{1, -1.0}}) {
        session->select(cable(index).id);
        scene->settle();
        click("audio.cableMenu");
        click("audio.cableReset");
        EXPECT_EQ(cable(index).pan, pan) << index;
        EXPECT_EQ(cable(index).gainDB, 0) << index;
    }

    // A muted source trim marks the rows of both sides, not the input's.
    EXPECT_FALSE(visible("audio.cableSourceMuted"));
    // The mute is set on the source and not on a cable, and only the left side is named in the
    // call.
    session->editSource(left, [](LoopSourceMix3& m) { m.muted = true; });
    for (std::size_t i : {0u, 1u}) {
        session->select(cable(i).id);
        scene->settle();
        EXPECT_TRUE(visible("audio.cableSourceMuted")) << i;
    }
    session->select(cable(2).id);
    scene->settle();
    EXPECT_FALSE(visible("audio.cableSourceMuted"));

    // While running: level edits pass, rewiring is disabled.
    session->setPhase(LoopSession3::Phase::running);
    scene->settle();
    // The mute is read and not assumed, because the reset above is only checked for gain and pan.
    const bool muted = cable(2).muted;
    click("audio.cableMute");
    EXPECT_EQ(cable(2).muted, !muted);
    drag("audio.cableGain", -20);
    EXPECT_LT(cable(2).gainDB, -1);
    click("audio.cableMenu");
    // Removing wiring is blocked while running, whereas Reset only touches gain and pan and
    // therefore stays available.
    EXPECT_FALSE(find("audio.cableDisconnect")->isEnabled());
    EXPECT_FALSE(find("audio.cableRemoveSource")->isEnabled());
    EXPECT_TRUE(find("audio.cableReset")->isEnabled());
    QTest::keyClick(&scene->view(), Qt::Key_Escape);
    scene->settle(200);
    session->setPhase(LoopSession3::Phase::idle);
    scene->settle();

    // Disconnect removes only this cable; Remove source takes only that side of the app.
    click("audio.cableMenu");
    click("audio.cableDisconnect");
    ASSERT_EQ(patch().graph.cables.size(), 2u);
    // The selected cable was the one removed, so the selection points at nothing and the row
    // closes.
    EXPECT_FALSE(visible("audio.cableRow"));
    session->select(cable(0).id);
    scene->settle();
    click("audio.cableMenu");
    click("audio.cableRemoveSource");
    ASSERT_EQ(patch().graph.cables.size(), 1u);
    // Cable 0 was the right side, so the left side of the same app must be what remains.
    EXPECT_EQ(cable(0).source, left);

    // The close tool drops the selection.
    session->select(cable(0).id);
    scene->settle();
    click("audio.cableClose");
    EXPECT_FALSE(session->selected());
    EXPECT_FALSE(visible("audio.cableRow"));
}

// What a disabled control does when its action runs anyway (an assistive tool's press, a click that
// lands as the phase changes): the session's own gate refuses, and only its message shows.
TEST_F(Workspace, DisabledControlsTriggeredAnywayAreRefusedByTheSession) {
    show(true);
    session->patch(LoopSource3::application("org.example.Player", 0), mix());
    session->patch(LoopSource3::input(2), mix());
    session->select(cable(1).id);
    scene->settle(200);
    ASSERT_TRUE(visible("audio.cableRow"));

    // Runs a disabled control's handler and checks that the patch, the undo steps and the phase
    // stay as they were, that a message appears and that no prompt opens. `menu` is null when the
    // control is not inside a menu.
    auto refused = [&](const char* menu, const char* name, const char* signal) {
        SCOPED_TRACE(name);
        // Taken by value, since patch() refers to the live object and would compare equal to
        // itself.
        const LoopPatch3 before = patch();
        const auto stepsBefore = steps();
        const auto phase = session->phase();
        if (menu) click(menu);
        QQuickItem* control = find(name);
        ASSERT_NE(control, nullptr);
        // The control has to be disabled at this point, or the check would describe an ordinary
        // press.
        ASSERT_FALSE(control->isEnabled());
        // Qt itself ignores a press on a disabled control; the handler is the path that must hold.
        ASSERT_TRUE(QMetaObject::invokeMethod(control, signal));
        scene->settle(150);
        if (menu) {
            QTest::keyClick(&scene->view(), Qt::Key_Escape);
            scene->settle(150);
        }
        EXPECT_EQ(patch(), before);
        EXPECT_EQ(steps(), stepsBefore);
        EXPECT_EQ(session->phase(), phase);
        // This only proves something if the message was empty before the call, which is why the
        // steps between the calls below clear it and assert that.
        ASSERT_FALSE(session->message().empty());
        EXPECT_EQ(text("audio.message").toStdString(), session->message());
        for (const char* prompt : {"audio.savePrompt", "audio.deletePrompt", "audio.discardPrompt", "audio.picker"})
            EXPECT_FALSE(visible(prompt)) << prompt;
    };

    // While running, rewiring from the cable menu.
    session->setPhase(LoopSession3::Phase::running);
    scene->settle();
    refused("audio.cableMenu", "audio.cableDisconnect", "triggered");
    EXPECT_EQ(session->message(), "The operation couldn't be completed.");
    session->edit([](LoopPatch3& p) { p.graph.cables[0].gainDB -= 1; });  // a level edit clears the message
    // Without this check the next refusal could pass on the message the first one left behind.
    ASSERT_TRUE(session->message().empty());
    refused("audio.cableMenu", "audio.cableRemoveSource", "triggered");
    session->setPhase(LoopSession3::Phase::idle);
    scene->settle();

    // Start with no cable to carry anything.
    session->edit([](LoopPatch3& p) { p.graph.cables.clear(); });
    // Clearing the cables is an ordinary edit made while idle, so it goes through and leaves no
    // message of its own.
    ASSERT_TRUE(session->message().empty());
    scene->settle(150);
    refused(nullptr, "audio.transport", "clicked");
}

TEST_F(Workspace, APaneSwitchEndsADragAsOneStep) {
    show(true);
    session->patch(LoopSource3::input(0), mix());
    scene->settle(200);
    const auto before = steps();
    // No select() is needed, because patching leaves the new cable selected and its row on screen.
    drag("audio.cableGain", -40, true);  // still held
    session->setPane(LoopSession3::Pane::playback);
    scene->settle(200);
    // The release arrives after the slider has gone from view. It must neither add a second step
    // nor undo the one the pane switch recorded.
    QTest::mouseRelease(&scene->view(), Qt::LeftButton);
    scene->settle();
    EXPECT_EQ(steps(), before + 1);

    // The app mixer pane: its placeholder, Refresh apps, no canvas, bar or cable row.
    QQuickItem* mixer = find("audio.mixerHost");
    ASSERT_NE(mixer, nullptr);
    EXPECT_FALSE(mixer->property("registered").toBool());
    EXPECT_FALSE(visible("audio.canvasHost"));
    EXPECT_FALSE(visible("audio.bottomBar"));
    EXPECT_FALSE(visible("audio.cableRow"));
    // The same button serves both panes. On the canvas it opens the source picker, here it
    // refreshes the app list.
    EXPECT_EQ(find("audio.primary")->property("label").toString(), "Refresh apps");
    // The title's picker goes back to the canvas.
    click("audio.workspaceTitle");
    click("audio.pane.canvas");
    EXPECT_EQ(session->pane(), LoopSession3::Pane::canvas);
    EXPECT_TRUE(visible("audio.canvasHost"));
}

TEST_F(Workspace, PaneChangesCloseTheRackGroupAndScanOnlyWhileOwned) {
    app(4242, "org.example.Player", "Player");
    int scans = 0;
    // The real listing is replaced by a counter that returns one fixed app, so the number of scans
    // can be checked exactly.
    session->playback().listPlayers = [&] {
        ++scans;
        return std::vector<appaudio::AppEntry3>{{"org.example.Player", "Player"}};
    };
    // A scan finishes asynchronously, so the count and the list are read only after scanning() has
    // gone false.
    auto settled = [&] { return waitFor([&] { return !session->playback().scanning(); }); };
    {
        // Owned elsewhere: neither opening on the app mixer nor switching to it scans.
        LoopSession3 other(prefs, leases);
        other.open();
        // The pane is set before the sheet loads, so this covers opening on the mixer. The two
        // switches further down cover changing to it while it is open.
        session->setPane(LoopSession3::Pane::playback);
        show(true);
        ASSERT_FALSE(session->ownsWorkspace());
        session->setPane(LoopSession3::Pane::canvas);
        session->setPane(LoopSession3::Pane::playback);
        // There is no scan to wait for, so a fixed pause gives an unwanted one the chance to show
        // up in the count.
        scene->settle(200);
        EXPECT_EQ(scans, 0);
        scene.reset();
        other.close();
    }
    // Owned, opening on the app mixer with no apps listed: one scan.
    show(true);
    // The session still stands on the mixer pane from the block above, so loading the sheet is
    // what starts this scan.
    ASSERT_TRUE(session->ownsWorkspace());
    ASSERT_TRUE(settled());
    EXPECT_EQ(scans, 1);
    ASSERT_EQ(session->playback().apps().size(), 1u);

    // A drag held on the selected rack ends with the pane change; every switch to the mixer scans again.
    session->playback().select("org.example.Player");
    auto* rack = session->playback().selected();
    ASSERT_NE(rack, nullptr);
    // Starts a drag straight on the rack, with no slider involved. The remembered origin marks it
    // as unfinished, and leaving the pane has to clear it.
    rack->drag(true);
    ASSERT_TRUE(rack->dragOrigin().has_value());
    session->setPane(LoopSession3::Pane::canvas);
    EXPECT_FALSE(rack->dragOrigin().has_value());
    // Going to the canvas does not scan. The return to the mixer does, even though the list is
    // still filled.
    EXPECT_EQ(scans, 1);
    session->setPane(LoopSession3::Pane::playback);
    ASSERT_TRUE(settled());
    EXPECT_EQ(scans, 2);

    // Closing the window drops the list, so opening it again scans; opening on a list still held does not.
    scene.reset();
    EXPECT_TRUE(session->playback().apps().empty());
    show(true);
    ASSERT_TRUE(settled());
    EXPECT_EQ(scans, 3);
    scene.reset();
    // The session is opened and scanned by hand before a sheet exists, which makes this the fourth
    // scan. The sheet then finds a filled list and must leave the count at 4.
    session->open();
    session->playback().scan();
    ASSERT_TRUE(settled());
    ASSERT_EQ(scans, 4);
    ASSERT_FALSE(session->playback().apps().empty());
    show(false);
    ASSERT_TRUE(settled());
    EXPECT_EQ(scans, 4);
}

// The quit guard's note in the message line turns with the language switch, where it is.
TEST_F(Workspace, AToldNoteFollowsTheLanguageSwitch) {
    show(true);
    session->patch(LoopSource3::input(0), mix());
    scene->settle(200);
    // Both languages are handed over together, Chinese first, so the message line can switch later
    // without being told again.
    session->tell("请先到「应用混音」还原已接管的应用，再退出。", "Restore active apps in App mixer before quitting.");
    scene->settle(100);
    // The same item is kept through both switches, so the test shows that its text updates in
    // place and is not rebuilt by a new message.
    QQuickItem* message = find("audio.message");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->property("text").toString(), "Restore active apps in App mixer before quitting.");
    frame::StudioLanguage::shared().setEnglish(false);
    scene->settle(100);
    EXPECT_EQ(message->property("text").toString(), QString::fromUtf8("请先到「应用混音」还原已接管的应用，再退出。"));
    frame::StudioLanguage::shared().setEnglish(true);
    scene->settle(100);
    EXPECT_EQ(message->property("text").toString(), "Restore active apps in App mixer before quitting.");
}

TEST_F(Workspace, LongMultiLineAndChineseMessagesWrapInsideTheWindow) {
    QString longText;
    // The repeats make the text far longer than one line, so it has to wrap.
    for (int i = 0; i < 24; ++i) longText += QStringLiteral("The export folder could not be written to. ");
    QString chinese;
    for (int i = 0; i < 30; ++i) chinese += QStringLiteral("无法写入导出文件夹，请检查权限。");
    const struct {
        const char* name;
        QString text;
        bool wraps;
    } cases[] = {
        {"long", longText, true},
        {"multi-line", QStringLiteral("First line\nSecond line\nThird line"), true},
        {"chinese", chinese, true},
        {"unlisted", QStringLiteral("Not a listed text"), false},
    };
    show(true);
    // The cable brings up the canvas and with it the bottom bar, whose position is checked for
    // each message.
    session->patch(LoopSource3::input(0), mix());
    scene->settle(200);
    const double height = scene->view().height();
    const double width = scene->view().width();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With no files to report, this puts the given text into the message line as it stands.
        session->exported({}, {}, c.text);
        scene->settle(200);
        QQuickItem* message = find("audio.message");
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->property("text").toString(), c.text);  // a miss in the label table shows as it is
        EXPECT_EQ(message->property("lineCount").toInt() > 1, c.wraps);
        // A tall message has to take its room from the middle of the window. The title row must
        // not be pushed off the top, nor the bottom bar off the lower edge.
        for (const char* name : {"studio.titleBar", "audio.bottomBar", "audio.message"}) {
            QQuickItem* item = find(name);
            ASSERT_NE(item, nullptr) << name;
            const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            EXPECT_GE(box.top(), 0) << name;
            // The half pixel allows for fractional layout positions after mapping to the scene.
            EXPECT_LE(box.bottom(), height + 0.5) << name;
            EXPECT_LE(box.right(), width + 0.5) << name;
            EXPECT_GT(box.height(), 0) << name;
        }
        if (std::string(c.name) == "chinese")
            quillmar::testing::save(scene->grab(), QStringLiteral("workspace-window-message-chinese"));
    }
}

TEST_F(Workspace, TheMonitorPickerMovesTheMonitorAndShowsAnOfflineDevice) {
    show(true);
    session->patch(LoopSource3::input(0), mix());
    scene->settle(200);
    EXPECT_FALSE(visible("audio.monitor"));  // nothing monitored
    // Monitoring a bus also names the output device. This is what makes the picker appear.
    session->setMonitor(mix(), "speakers");
    scene->settle();
    ASSERT_TRUE(visible("audio.monitor"));
    EXPECT_EQ(text("audio.monitorCaption"), "Monitor output");
    EXPECT_EQ(text("audio.monitorDevice"), "Speakers");
    // The picker gets its texts as one map, so the summary can be checked although no item of that
    // name is looked up.
    EXPECT_EQ(find("audio.monitor")->property("texts").toMap().value("summary").toString(), "Speakers · Main mix");

    click("audio.monitor");
    EXPECT_FALSE(visible("audio.monitorPort.mono"));  // a mono sink is never offered
    ASSERT_TRUE(visible("audio.monitorPort.phones"));
    click("audio.monitorPort.phones");
    EXPECT_EQ(patch().graph.output, "phones");
    EXPECT_EQ(text("audio.monitorDevice"), "Phones");

    // The device goes away: offline, in the accent colour.
    graph.nodes.erase(graph.nodes.begin() + 3);
    // The changed graph is handed to the fake server first, then the session is asked to read it
    // again. The patch still names "phones", which no longer matches a port.
    audio->setGraph(graph);
    session->refresh();
    // The device list updates through queued events, so the condition processes them itself before
    // reading the label.
    ASSERT_TRUE(waitFor([&] {
        QCoreApplication::processEvents();
        return text("audio.monitorDevice") == "Device offline";
    }));
    EXPECT_TRUE(find("audio.monitor")->property("texts").toMap().value("offline").toBool());

    // Running: a plain indicator.
    session->setPhase(LoopSession3::Phase::running);
    scene->settle();
    EXPECT_FALSE(find("audio.monitor")->isEnabled());
    // Back to idle, so the fixture is not torn down in the running phase.
    session->setPhase(LoopSession3::Phase::idle);
}

TEST_F(Workspace, TheEmbeddedHeaderAndTheEditMenu) {
    show(false);
    ASSERT_TRUE(session->ownsWorkspace());
    EXPECT_TRUE(visible("audio.header"));
    EXPECT_FALSE(visible("studio.titleBar"));
    EXPECT_TRUE(workspace()->property("dismissible").toBool());
    QQuickItem* back = find("audio.back");
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->isEnabled());
    EXPECT_EQ(back->property("help").toString(), "Back to Studio");
    click(back);
    // The test sheet counts the back requests, so exactly one click must give exactly one request.
    EXPECT_EQ(scene->root()->property("backs").toInt(), 1);

    // The frame's Edit menu undoes a bus added from the header's menu.
    frame::EditCommands3 commands;
    commands.setEnglish(true);
    commands.setWindow(&scene->view());
    click("audio.more");
    click("audio.addBus");
    ASSERT_EQ(patch().graph.buses.size(), 2u);
    // The entries are read from the commands object, so it has to refresh after the bus was added
    // or the undo entry would not reflect it.
    commands.refresh();
    // The entry is found by its English title and triggered by index. Staying at -1 means that no
    // such entry exists, and the assertion below stops before it is used.
    int undo = -1;
    for (std::size_t i = 0; i < commands.entries().size(); ++i)
        if (commands.entries()[i].title == "Undo routing edit") undo = int(i);
    ASSERT_GE(undo, 0);
    EXPECT_TRUE(commands.trigger(undo));
    EXPECT_EQ(patch().graph.buses.size(), 1u);

    // The workspace closes when it goes.
    scene.reset();
    // The session object outlives the scene here, so the workspace was given up by the sheet's
    // removal and not by the session's destruction.
    EXPECT_FALSE(session->ownsWorkspace());
}

TEST_F(Workspace, Screenshots) {
    const struct {
        const char* skin;
        bool english;
    } looks[] = {{"classic", false}, {"classic", true}, {"candy", true}, {"sky", false}, {"sky", true}};
    // Two forms and five looks give ten rounds with five states each, plus the menu in the Chinese
    // classic look of both forms: 52 images.
    for (bool window : {true, false})
        for (const auto& look : looks) {
            // Sets the language for one round, and has to come before show() so that the sheet
            // loads with it.
            quillmar::testing::English language(look.english);
            const QString tag = QStringLiteral("%1-%2-%3").arg(window ? "window" : "embedded", look.skin,
                                                              look.english ? "en" : "zh");
            auto shoot = [&](const char* state) {
                scene->settle(250);
                const QImage image = scene->grab();
                ASSERT_FALSE(image.isNull());
                // A blank or barely drawn image has few colours, so this catches a sheet that
                // failed to render without comparing pixels.
                EXPECT_GT(quillmar::testing::colours(image), 8) << state << " " << tag.toStdString();
                quillmar::testing::save(image, QStringLiteral("workspace-%1-%2").arg(
                                                   window ? "window" : "embedded", QString::fromLatin1(state)) +
                                                   QStringLiteral("-%1-%2").arg(look.skin, look.english ? "en" : "zh"));
            };
            {
                LoopSession3 other(prefs, leases);
                // The other session must open before show() to be the owner. The block ends its
                // life, so the next show() can take the workspace.
                other.open();
                show(window, {{"skin", look.skin}});
                shoot("notowned");
                scene.reset();
            }
            show(window, {{"skin", look.skin}});
            // The rounds share one session and its stored patch, so this clears the cables and
            // monitor of the round before, and the welcome view can appear.
            session->newPatch();
            shoot("welcome");
            session->patch(LoopSource3::input(0), mix());
            session->setMonitor(mix(), "speakers");
            shoot("canvas");
            session->setPhase(LoopSession3::Phase::running);
            shoot("running");
            session->setPhase(LoopSession3::Phase::idle);
            session->setPane(LoopSession3::Pane::playback);
            shoot("mixer");
            // Puts the pane back for the menu shot and for the next round, which expects the
            // canvas.
            session->setPane(LoopSession3::Pane::canvas);
            if (!look.english && QString::fromLatin1(look.skin) == "classic") {
                click("audio.more");
                shoot("menu");
                QTest::keyClick(&scene->view(), Qt::Key_Escape);
            }
            scene.reset();
            // Ownership has to be given up here, or the second session of the next round could not
            // take it and the "notowned" shot would show the wrong state.
            session->close();
        }
}

TEST_F(Workspace, RestoreAllStopsEveryAppRouteOnce) {
    app(4242, "org.example.Player", "Player");
    app(4343, "org.example.Radio", "Radio");
    session->playback().listPlayers = [] {
        return std::vector<appaudio::AppEntry3>{{"org.example.Player", "Player"}, {"org.example.Radio", "Radio"}};
    };
    show(true);
    session->setPane(LoopSession3::Pane::playback);
    // Both conditions are needed: before the scan has started, scanning() is false while the list
    // is still empty.
    ASSERT_TRUE(waitFor([&] { return !session->playback().scanning() && session->playback().apps().size() == 2; }));
    // Selects an app's rack, points it at the speakers and asks the session to redirect it. The
    // route comes up later, so the caller has to wait for it, and the notice is printed if it does
    // not.
    auto route = [&](const char* id) {
        session->playback().select(id);
        auto* rack = session->playback().selected();
        ASSERT_TRUE(rack);
        rack->edit([](appaudio::PlaybackProfile3& p) { p.outputUID = "speakers"; });
        session->redirect(rack);
    };
    route("org.example.Player");
    ASSERT_TRUE(waitFor([&] { return session->playback().routes().size() == 1; })) << session->playback().notice().toStdString();
    scene->settle();
    // One route: only undo and redo.
    click("audio.more");
    // Restore all needs more than one route to be offered. Add bus is missing because the mixer
    // pane is showing.
    EXPECT_FALSE(visible("audio.restoreAll"));
    EXPECT_FALSE(visible("audio.addBus"));
    EXPECT_TRUE(visible("audio.undo"));
    QTest::keyClick(&scene->view(), Qt::Key_Escape);
    scene->settle(200);
    route("org.example.Radio");
    ASSERT_TRUE(waitFor([&] { return session->playback().routes().size() == 2; })) << session->playback().notice().toStdString();
    scene->settle();
    // Active app routes alone make the session busy, although no recording was started.
    EXPECT_TRUE(session->busy());
    click("audio.more");
    click("audio.restoreAll");
    // Stopping is asynchronous as well. The routes and the per-app states are waited for
    // separately, since one list may empty before the other.
    EXPECT_TRUE(waitFor([&] { return session->playback().routes().empty(); }));
    EXPECT_TRUE(waitFor([&] { return session->playback().states().empty(); }));
}
