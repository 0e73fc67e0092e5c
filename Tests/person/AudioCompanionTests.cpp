// The audio companion's window in a person's hands: the routing workspace in the companion window over
// the private sound server, a bus added and the patch saved as a preset from the toolbar's menu, all by
// mouse and keys, with the outcome read from the stored presets; then the window's own close button.
#include "Person.h"

#include "support/Tools.h"
#include "companion/AudioCompanion3.h"
#include "platform/defaults/Defaults.h"
#include "routing/LoopPresets3.h"

using namespace quillmar;
using namespace quillmar::person;

namespace {

class CompanionByHand : public Person {
protected:
    QQuickWindow* companion = nullptr;

    QQuickItem* shown(const QString& name, QQuickItem* item = nullptr) const {
        if (!item) item = companion->contentItem();
        if (!item->isVisible()) return nullptr;
        if (item->objectName() == name) return item;
        for (QQuickItem* child : item->childItems())
            if (QQuickItem* found = shown(name, child)) return found;
        return nullptr;
    }
    QQuickItem* submenu(const QString& name, QQuickItem* item = nullptr) const {
        if (!item) item = companion->contentItem();
        if (!item->isVisible()) return nullptr;
        if (auto* sub = item->property("subMenu").value<QObject*>(); sub && sub->objectName() == name) return item;
        for (QQuickItem* child : item->childItems())
            if (QQuickItem* found = submenu(name, child)) return found;
        return nullptr;
    }
    // The item once it is shown and has come to rest: a menu that opens slides and fades in, and a click
    // during that lands beside it, however long a loaded machine takes to draw it.
    QQuickItem* waitShown(const QString& name) const {
        QQuickItem* found = nullptr;
        QRectF last;
        waitFor([&] {
            found = shown(name);
            if (!found) return false;
            const QRectF now(found->mapToGlobal(QPointF(0, 0)), QSizeF(found->width(), found->height()));
            const bool still = now == last && effectiveOpacity(found) == 1.0;
            last = now;
            return still;
        });
        return found;
    }
    static double effectiveOpacity(QQuickItem* item) {
        double o = 1;
        for (; item; item = item->parentItem()) o *= item->opacity();
        return o;
    }
    void press(QQuickItem* item) {
        ASSERT_NE(item, nullptr);
        const QPointF centre = item->mapToGlobal(QPointF(item->width() / 2, item->height() / 2));
        clickAt(centre.toPoint());
        settle(300);
    }
};

}  // namespace

TEST_F(CompanionByHand, AddABusSaveItAsAPresetAndClose) {
    std::error_code ignored;
    std::filesystem::remove(routing::LoopPresets3::file(), ignored);
    quillmar::companion::AudioCompanion3 app(platform::defaults(), quillmar::companion::AudioCompanion3::Options{});
    ASSERT_TRUE(app.start());
    companion = app.window();
    ASSERT_TRUE(companion);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(companion, patience));
    ASSERT_TRUE(waitShown(QStringLiteral("audio.workspace")));
    // The window holds the workspace: its title row and the welcome card of an untouched patch.
    ASSERT_TRUE(waitShown(QStringLiteral("audio.welcome")));
    EXPECT_TRUE(shown(QStringLiteral("studio.titleBar")));
    EXPECT_TRUE(shown(QStringLiteral("audio.workspaceTitle")));
    shot("companion-welcome");

    press(waitShown(QStringLiteral("audio.more")));
    press(waitShown(QStringLiteral("audio.addBus")));
    ASSERT_TRUE(waitShown(QStringLiteral("LoopCanvas3")));  // the canvas's placeholder

    press(waitShown(QStringLiteral("audio.more")));
    QQuickItem* presets = nullptr;
    ASSERT_TRUE(waitFor([&] { return (presets = submenu(QStringLiteral("audio.presets"))) != nullptr; }));
    press(presets);
    press(waitShown(QStringLiteral("audio.savePreset")));
    QQuickItem* field = waitShown(QStringLiteral("audio.saveName"));
    ASSERT_TRUE(field);
    press(field);
    type(QStringLiteral("Podcast"));
    shot("companion-save");
    press(waitShown(QStringLiteral("audio.saveConfirm")));
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(routing::LoopPresets3::file()); }));
    const std::string stored = quillmar::testing::readAll(routing::LoopPresets3::file());
    EXPECT_NE(stored.find("Podcast"), std::string::npos);
    EXPECT_NE(stored.find("Mix 2"), std::string::npos);

    // The title row's close button closes the idle window (and, with no tray here, asks to quit).
    press(waitShown(QStringLiteral("studio.close")));
    EXPECT_TRUE(waitFor([&] { return !companion->isVisible(); }));
    std::filesystem::remove(routing::LoopPresets3::file(), ignored);
}
