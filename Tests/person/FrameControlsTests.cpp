// The loop card, the tone panel's root note and AI Arrange with its plug-in panel, by mouse and by keys:
// each holds the frame's own buttons, steppers and switches (a stock control only where the view is
// drawn in the platform's own style), and each of them still does its job in the real window.
#include "Person.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <set>

#include "core/Bytes.h"
#include "core/Catalogue.h"
#include "frame/Language.h"
#include "ideadesk/IdeaDeskViews.h"
#include "ideas/PluginLibrary3.h"
#include "platform/defaults/Defaults.h"
#include "platform/model/fake/FakeModel3.h"

using namespace quillmar;
using namespace quillmar::person;

namespace {

class FrameControlsByHand : public Person {
protected:
    void expectFramesOwn(const QString& view, const std::set<QString>& platform = {}) {
        QQuickItem* root = find(view);
        ASSERT_TRUE(root) << view.toStdString();
        const QStringList stock = stockControls(root, platform);
        EXPECT_TRUE(stock.isEmpty()) << view.toStdString() << " holds " << stock.join(QStringLiteral(", ")).toStdString();
    }
    // Focus as the Tab key gives it (a click's focus let go first), then the key.
    void keyOn(QQuickItem* item, const QString& keys) {
        ASSERT_TRUE(item);
        item->setFocus(false);
        item->forceActiveFocus(Qt::TabFocusReason);
        ASSERT_TRUE(waitFor([&] { return item->hasActiveFocus(); })) << item->objectName().toStdString();
        key(keys);
    }
    void openTool(const QString& search, const QString& tool, const QString& view) {
        key(QStringLiteral("ctrl+k"));
        ASSERT_TRUE(typeInto(waitForItem(QStringLiteral("tools.search")), search));
        click(tool);
        ASSERT_TRUE(waitForItem(view)) << "no " << view.toStdString();
    }
    std::optional<BarLoop3> loop() const { return desk()->session().current().loop; }
};

}  // namespace

TEST_F(FrameControlsByHand, TheLoopCardsButtonsByMouseAndKeys) {
    platform::defaults().set(std::string(frame::englishKey), true);
    startStudio();
    ASSERT_FALSE(loop());

    openTool(QStringLiteral("loop"), QStringLiteral("tool.loop"), QStringLiteral("LoopEditor3"));
    expectFramesOwn(QStringLiteral("LoopEditor3"));
    // With no loop to turn off, Turn off waits, and a click on it does nothing.
    QQuickItem* off = find(QStringLiteral("loop.off"));
    ASSERT_TRUE(off);
    EXPECT_FALSE(off->isEnabled());
    EXPECT_LT(off->property("contentItem").value<QQuickItem*>()->opacity(), 0.6) << "Turn off looks ready with no loop to turn off";
    click(off);
    settle(200);
    EXPECT_TRUE(find(QStringLiteral("LoopEditor3"))) << "a waiting button closed the card";
    shot("waiting");

    // Two bars by mouse, set by the keyboard.
    click(QStringLiteral("loop.count.up"));
    ASSERT_TRUE(waitFor([&] { return find(QStringLiteral("loop.countLabel"))->property("text") == QStringLiteral("Bar count   2"); }));
    keyOn(find(QStringLiteral("loop.set")), QStringLiteral("space"));
    ASSERT_TRUE(waitFor([&] { return loop().has_value(); })) << "Space on Set loop set nothing";
    EXPECT_EQ(loop()->count, 2);
    ASSERT_TRUE(waitFor([&] { return !find(QStringLiteral("LoopEditor3")); })) << "the card stays";

    // Cancel by mouse leaves it; Turn off, ready now, clears it.
    openTool(QStringLiteral("loop"), QStringLiteral("tool.loop"), QStringLiteral("LoopEditor3"));
    click(QStringLiteral("loop.cancel"));
    ASSERT_TRUE(waitFor([&] { return !find(QStringLiteral("LoopEditor3")); })) << "Cancel leaves the card";
    ASSERT_TRUE(loop().has_value());
    openTool(QStringLiteral("loop"), QStringLiteral("tool.loop"), QStringLiteral("LoopEditor3"));
    ASSERT_TRUE(waitFor([&] { return find(QStringLiteral("loop.off"))->isEnabled(); }));
    shot("ready");
    click(QStringLiteral("loop.off"));
    EXPECT_TRUE(waitFor([&] { return !loop().has_value(); })) << "Turn off left the loop";
    EXPECT_TRUE(waitFor([&] { return !find(QStringLiteral("LoopEditor3")); }));

    // A button last clicked, not reached by the keys, leaves Space to play and stop.
    click(QStringLiteral("studio.tab.0"));
    settle(200);
    ASSERT_FALSE(desk()->playing());
    key(QStringLiteral("space"));
    EXPECT_TRUE(waitFor([&] { return desk()->playing(); })) << "Space after a click does not play";
    key(QStringLiteral("space"));
    EXPECT_TRUE(waitFor([&] { return !desk()->playing(); })) << "Space after a click does not stop";
}

TEST_F(FrameControlsByHand, TheRootNoteStepsByMouseAndArrowKeys) {
    platform::defaults().set(std::string(frame::englishKey), true);
    startStudio();

    // The Tone & FX tab, and its samples page where the panel is too narrow to show every column.
    QQuickItem* tab = find(QStringLiteral("studio.tab.5"));
    if (tab) {
        click(tab);
    } else {
        click(QStringLiteral("studio.tabs.more"));
        click(labelled(QStringLiteral("Tone & FX")));
    }
    ASSERT_TRUE(waitForItem(QStringLiteral("TonePanel3"))) << "no tone panel";
    if (!find(QStringLiteral("tone.root"))) click(showing(QStringLiteral("Samples")));
    QQuickItem* stepper = waitForItem(QStringLiteral("tone.root"));
    ASSERT_TRUE(stepper) << "no root note";
    const QStringList stock = stockControls(stepper);
    EXPECT_TRUE(stock.isEmpty()) << stock.join(QStringLiteral(", ")).toStdString();
    shot("samples");

    const int start = desk()->assetRoot();
    ASSERT_LT(start, 127);
    click(QStringLiteral("tone.root.up"));
    ASSERT_TRUE(waitFor([&] { return desk()->assetRoot() == start + 1; })) << "the plus key moved nothing";
    // The note is read once, by its name, beside the keys.
    EXPECT_TRUE(showing(QString::fromStdString(quillmar::pitch(start + 1))));
    keyOn(stepper, QStringLiteral("Down"));
    EXPECT_TRUE(waitFor([&] { return desk()->assetRoot() == start; })) << "Down moved nothing";
    key(QStringLiteral("Up"));
    key(QStringLiteral("Up"));
    EXPECT_TRUE(waitFor([&] { return desk()->assetRoot() == start + 2; }));
}

TEST_F(FrameControlsByHand, AIArrangesSwitchesByMouseSpaceAndEnter) {
    platform::defaults().set(std::string(frame::englishKey), true);
    // An on-device model, so the sheet offers its switch; and one plug-in, switched on.
    auto model = std::make_shared<platform::FakeModel3>();
    ideadesk::IdeaDeskViews::model() = model;
    struct Restore {
        ~Restore() { ideadesk::IdeaDeskViews::model().reset(); }
    } restore;
    const ideas::PluginLibrary3 library = ideas::PluginLibrary3::local();
    for (const bool enabled : {true, false}) {
        std::error_code ignored;
        std::filesystem::remove(library.directory / (enabled ? "demo.hands.json" : "demo.hands.disabled"), ignored);
    }
    library.install(Bytes(std::string(R"({"api":1,"id":"demo.hands","name":"Hands","version":1,"steps":[{"op":"velocity","value":10,"every":2,"offset":0}]})")));
    const auto pluginOn = [&] {
        for (const auto& entry : library.discover().entries)
            if (entry.plugin.id() == "demo.hands") return entry.enabled;
        return false;
    };
    startStudio();

    openTool(QStringLiteral("arrange"), QStringLiteral("tool.arrange"), QStringLiteral("IdeaDesk3"));
    // The direction picker is the platform's own; every other control is the frame's.
    expectFramesOwn(QStringLiteral("IdeaDesk3"), {QStringLiteral("ideas.method")});
    QObject* ideas = find(QStringLiteral("IdeaDesk3"))->property("model").value<QObject*>();
    ASSERT_TRUE(ideas);

    QQuickItem* toggle = waitForItem(QStringLiteral("ideas.model"));
    ASSERT_TRUE(toggle) << "no model switch with a model at hand";
    ASSERT_TRUE(reveal(toggle, find(QStringLiteral("ideas.setupColumn"))));
    EXPECT_EQ(toggle->property("text").toString(), QStringLiteral("Use the on-device model for the request text only"));
    ASSERT_FALSE(ideas->property("model").toBool());
    click(toggle);
    ASSERT_TRUE(waitFor([&] { return ideas->property("model").toBool(); })) << "a click left the model off";
    EXPECT_TRUE(toggle->property("checked").toBool());
    shot("model-on");
    keyOn(toggle, QStringLiteral("space"));
    ASSERT_TRUE(waitFor([&] { return !ideas->property("model").toBool(); })) << "Space left the model on";
    key(QStringLiteral("Return"));
    ASSERT_TRUE(waitFor([&] { return ideas->property("model").toBool(); })) << "Enter left the model off";

    // The plug-in's own switch: off by a click, on again by Space; its file follows.
    QQuickItem* plugin = waitForItem(QStringLiteral("plugins.switch.demo.hands"));
    ASSERT_TRUE(plugin);
    ASSERT_TRUE(reveal(plugin, find(QStringLiteral("ideas.setupColumn"))));
    ASSERT_TRUE(pluginOn());
    click(plugin);
    ASSERT_TRUE(waitFor([&] { return !pluginOn(); })) << "a click left the plug-in on";
    keyOn(waitForItem(QStringLiteral("plugins.switch.demo.hands")), QStringLiteral("space"));
    EXPECT_TRUE(waitFor([&] { return pluginOn(); })) << "Space left the plug-in off";
    shot("plugin");

    click(QStringLiteral("ideas.close"));
    EXPECT_TRUE(waitFor([&] { return !find(QStringLiteral("IdeaDesk3")); })) << "the sheet stays";
    std::error_code ignored;
    std::filesystem::remove(library.directory / "demo.hands.json", ignored);
}
