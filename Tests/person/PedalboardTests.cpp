// The guitar rig in a person's hands: the guitar's pedalboard on the desk, a pedal added from its menu,
// switched off, a knob turned by dragging, the stage's undo taking the turn back, and the rig saved as a
// preset that lands in the settings file and under "My presets" in the preset menu.
#include "Person.h"

#include <QQuickItem>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "core/Json.h"
#include "core/Song.h"
#include "frame/Language.h"
#include "frame/UnsavedSettings3.h"
#include "platform/defaults/Defaults.h"
#include "platform/defaults/linux/FileDefaults.h"
#include "scenes/PedalChain3.h"
#include "stage/Studio.h"
#include "support/Unwritable.h"

using namespace quillmar;
using namespace quillmar::person;

namespace {

class PedalboardByHand : public Person {
protected:
    static QQuickItem* inside(QQuickItem* item, const QString& name) {
        if (!item) return nullptr;
        for (QQuickItem* child : item->childItems()) {
            if (child->objectName() == name && child->isVisible()) return child;
            if (QQuickItem* found = inside(child, name)) return found;
        }
        return nullptr;
    }
    stage::Studio* stage() const {
        QQuickItem* board = find(QStringLiteral("Pedalboard"));
        return board ? qobject_cast<stage::Studio*>(board->property("studio").value<QObject*>()) : nullptr;
    }
    const GuitarRig& rig() const { return stage()->song().rig; }
    // Starts the studio (in English unless told) and shows the guitar's pedalboard on the desk.
    void openBoard(bool english = true) {
        platform::defaults().set(std::string(frame::englishKey), english);
        startStudio();
        click(QStringLiteral("studio.instruments"));
        ASSERT_TRUE(waitForItem(QStringLiteral("stageLayer"))) << "no performance desk";
        settle(1200);

        // The guitar, from the desk's track menu; its pedals button shows the board.
        ASSERT_TRUE(showGuitarBoard());
        ASSERT_TRUE(stage()) << "the pedalboard has no stage model";
        settle(500);
        shot("popover");
    }
    // Saves the stage rig under `name` from the save-preset sheet, showing the board again if it went.
    void saveAs(const QString& name) {
        if (!find(QStringLiteral("Pedalboard"))) click(QStringLiteral("pedalsButton"));
        ASSERT_TRUE(waitForItem(QStringLiteral("Pedalboard")));
        click(QStringLiteral("save"));
        QQuickItem* field = waitForItem(QStringLiteral("presetName"));
        ASSERT_TRUE(field) << "no save-preset sheet";
        ASSERT_TRUE(typeInto(field, name));
        shot("naming");
        key(QStringLiteral("Return"));
    }
    // The preset button's words.
    QString presetLabel() const {
        QQuickItem* preset = find(QStringLiteral("preset"));
        return preset ? preset->property("contentItem").value<QQuickItem*>()->property("text").toString() : QString();
    }
};

class PedalboardInEachLook : public InEachLook<PedalboardByHand> {};

}  // namespace

// The same rig saved under a second name: the preset button names the preset just saved, in either
// language, not the one that sorts first.
TEST_P(PedalboardInEachLook, ThePresetButtonNamesThePresetJustSaved) {
    openBoard(GetParam().english);
    ASSERT_FALSE(HasFatalFailure());
    // Names of this run's own, so that a preset of the other look's run is never in the way.
    const QString look = GetParam().english ? QStringLiteral("en") : QStringLiteral("zh");
    const QString one = QStringLiteral("Held one ") + look, two = QStringLiteral("Held two ") + look;
    const QString prefix = t("预设 · ", "Preset · ");
    for (const QString& name : {one, two}) {
        saveAs(name);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_TRUE(waitFor([&] { return scenes::savedPresets(platform::defaults()).contains(name.toStdString()); }))
            << name.toStdString() << " is not saved";
        if (!find(QStringLiteral("Pedalboard"))) click(QStringLiteral("pedalsButton"));
        EXPECT_TRUE(waitFor([&] { return presetLabel() == prefix + name; }))
            << "after saving " << name.toStdString() << " the button says " << presetLabel().toStdString();
        shot("saved");
    }
    for (const QString& name : {one, two}) scenes::storePreset(platform::defaults(), name.toStdString(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Looks, PedalboardInEachLook, ::testing::ValuesIn(quillmar::testing::looks), lookName);

TEST_F(PedalboardByHand, AddSwitchTurnUndoAndSaveAPreset) {
    openBoard();
    ASSERT_FALSE(HasFatalFailure());
    const std::size_t before = rig().pedals.size();
    ASSERT_LT(before, 12u);

    // Add a delay from the top row's menu.
    click(QStringLiteral("add"));
    QQuickItem* delay = waitForItem(QStringLiteral("add.11"));
    ASSERT_TRUE(delay) << "the add menu does not open";
    click(delay);
    EXPECT_TRUE(waitFor([&] { return rig().pedals.size() == before + 1; })) << "no pedal added";
    EXPECT_EQ(rig().pedals.back().kind, EffectKind::delay);
    settle(800);  // the row scrolls to the new card
    shot("added");

    // Switch the first pedal off.
    QQuickItem* first = waitForItem(QStringLiteral("pedal.0"));
    ASSERT_TRUE(first);
    const bool wasOn = rig().pedals[0].on;
    click(inside(first, QStringLiteral("footswitch")));
    EXPECT_TRUE(waitFor([&] { return rig().pedals[0].on != wasOn; })) << "the footswitch does nothing";

    // Turn its first knob up by dragging, then take the turn back with the stage's undo.
    const double knob = rig().pedals[0].values[0];
    QQuickItem* dial = inside(first, QStringLiteral("dial0"));
    ASSERT_TRUE(dial);
    const QPoint at = onScreen(dial);
    drag(at, at + QPoint(0, -40));
    EXPECT_TRUE(waitFor([&] { return rig().pedals[0].values[0] != knob; })) << "dragging the knob turns nothing";
    EXPECT_NEAR(rig().pedals[0].values[0], std::min(1.0, knob + 40.0 / 125), 0.02);
    shot("turned");
    key(QStringLiteral("Escape"));
    settle(400);
    key(QStringLiteral("ctrl+z"));
    EXPECT_TRUE(waitFor([&] { return rig().pedals[0].values[0] == knob; })) << "undo does not take the turn back";
    EXPECT_EQ(rig().pedals[0].on, !wasOn) << "one undo takes back more than the turn";

    // Save the rig as a preset: it is in the settings file.
    saveAs(QStringLiteral("Night/drive"));
    ASSERT_FALSE(HasFatalFailure());
    settle(500);
    const auto settings = Session::shared().root / "config" / "Quillmar" / "defaults.json";
    EXPECT_TRUE(waitFor([&] {
        std::stringstream text;
        text << std::ifstream(settings).rdbuf();
        return text.str().find("Night") != std::string::npos;
    })) << "the preset is not in " << settings;
    QQuickItem* preset = waitForItem(QStringLiteral("preset"));
    ASSERT_TRUE(preset);
    EXPECT_EQ(preset->property("contentItem").value<QQuickItem*>()->property("text").toString(),
              QStringLiteral("Preset · Night/drive"));
    shot("saved");
}

TEST_F(PedalboardByHand, APresetOfANewerBuildIsKeptThroughASave) {
    // Three presets and one with a pedal kind this build does not know.
    const auto member = [](std::string_view name, std::initializer_list<EffectKind> kinds) {
        GuitarRig rig;
        rig.pedals.clear();
        for (EffectKind k : kinds) rig.pedals.push_back(Pedal::make(k));
        return "\"" + std::string(name) + "\":" + json::writeEscapingSlashes(rig.toJson());
    };
    std::string newer = member("Newer", {EffectKind::amp, EffectKind::delay});
    newer.replace(newer.find("\"amp\""), 5, "\"octaver\"");
    platform::defaults().set(scenes::presetLibraryKey, "{" + member("Clean", {EffectKind::eq}) + "," + newer + "," +
                                                          member("Crunch", {EffectKind::overdrive}) + "," +
                                                          member("Lead", {EffectKind::distortion}) + "}");
    openBoard();
    ASSERT_FALSE(HasFatalFailure());

    click(QStringLiteral("preset"));
    QQuickItem* note = waitForItem(QStringLiteral("unreadNote"));
    ASSERT_TRUE(note) << "the preset menu does not say a preset could not be read";
    EXPECT_EQ(note->property("text").toString(), QStringLiteral("1 preset could not be read"));
    for (const char* name : {"saved.Clean", "saved.Crunch", "saved.Lead"})
        EXPECT_TRUE(find(QString::fromLatin1(name))) << name << " is not listed";
    EXPECT_FALSE(find(QStringLiteral("saved.Newer")));
    shot("menu");
    key(QStringLiteral("Escape"));
    settle(400);

    // A fifth preset: the settings file holds all five, the newer one byte for byte.
    saveAs(QStringLiteral("Fifth"));
    ASSERT_FALSE(HasFatalFailure());
    const auto settings = Session::shared().root / "config" / "Quillmar" / "defaults.json";
    std::string stored;
    EXPECT_TRUE(waitFor([&] {
        std::stringstream text;
        text << std::ifstream(settings).rdbuf();
        try {
            const std::string file = text.str();
            const json::Value root = json::parse(file);
            const json::Value* entry = root.find(scenes::presetLibraryKey);
            stored = entry && entry->find("string") ? std::string(entry->find("string")->string()) : "";
        } catch (const Failure&) {
            stored.clear();
        }
        return stored.find("Fifth") != std::string::npos;
    })) << "the preset is not in " << settings;
    EXPECT_NE(stored.find(newer), std::string::npos) << stored;
    EXPECT_EQ(json::parse(stored).members().size(), 5u) << stored;
    shot("saved");
}

// The settings folder read-only, as on a full disk or a locked-down profile: saving a preset ends nothing.
// The studio says once, in its language, what could not be saved and why; the preset stays in the list
// for the run; a second save is not told again.
TEST_F(PedalboardByHand, APresetSavedWhileTheSettingsCannotBeWrittenIsKeptAndTold) {
    const std::filesystem::path folder = Session::shared().root / "config" / "Quillmar";
    // Settings of this test's own, so that what it tells is not something an earlier test told already.
    auto own = std::make_shared<platform::FileDefaults>(folder / "defaults.json");
    // Never freed: the studio's objects may still hold them when the test ends.
    static std::vector<std::shared_ptr<platform::Defaults>> kept;
    kept.push_back(own);
    auto previous = platform::installDefaults(own);
    openBoard();
    ASSERT_FALSE(HasFatalFailure());
    {
        const quillmar::test::Unwritable blocked(folder);
        saveAs(QStringLiteral("Kept here"));
        ASSERT_FALSE(HasFatalFailure());

        QQuickItem* text = waitForItem(QStringLiteral("settingsNotice.text"));
        ASSERT_TRUE(text) << "nothing says the preset could not be saved";
        const QString said = text->property("text").toString();
        EXPECT_TRUE(said.startsWith(QStringLiteral("Could not save the guitar presets: the settings file"))) << said.toStdString();
        EXPECT_TRUE(said.contains(QString::fromStdString((folder / "defaults.json").string()))) << said.toStdString();
        shot("told");
        QQuickItem* ok = waitForItem(QStringLiteral("settingsNotice.ok"));
        ASSERT_TRUE(ok);
        click(ok);
        EXPECT_TRUE(waitFor([&] { return !find(QStringLiteral("settingsNotice.text")); })) << "the notice stays";

        // The preset is the current one and in the list, for this run.
        QQuickItem* preset = waitForItem(QStringLiteral("preset"));
        ASSERT_TRUE(preset);
        EXPECT_EQ(preset->property("contentItem").value<QQuickItem*>()->property("text").toString(),
                  QStringLiteral("Preset · Kept here"));
        EXPECT_TRUE(scenes::savedPresets(platform::defaults()).contains("Kept here"));
        click(QStringLiteral("preset"));
        EXPECT_TRUE(waitForItem(QStringLiteral("saved.Kept here"))) << "the preset is not listed";
        shot("listed");
        key(QStringLiteral("Escape"));
        settle(400);

        // The same cause again: saved in memory, not told twice.
        saveAs(QStringLiteral("Second"));
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_TRUE(waitFor([&] { return scenes::savedPresets(platform::defaults()).contains("Second"); }));
        settle(500);
        EXPECT_FALSE(own->takeWriteFailure()) << "the same cause waits to be told again";
        EXPECT_FALSE(find(QStringLiteral("settingsNotice.text"))) << "the same cause is told again";
    }
    // Writable again: the next save stores everything the run kept.
    saveAs(QStringLiteral("Third"));
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(waitFor([&] {
        const platform::FileDefaults reread(folder / "defaults.json");
        const auto stored = scenes::savedPresets(reread);
        return stored.contains("Kept here") && stored.contains("Second") && stored.contains("Third");
    })) << "what the run kept did not reach the file";
    endStudio();
    platform::installDefaults(previous);
}

TEST_F(PedalboardByHand, ASavedPresetIsListedUnderMyPresets) {
    // A fresh profile: no preset stored yet.
    platform::defaults().remove(scenes::presetLibraryKey);
    openBoard();
    ASSERT_FALSE(HasFatalFailure());
    saveAs(QStringLiteral("Warm lead"));
    ASSERT_FALSE(HasFatalFailure());
    settle(400);
    saveAs(QStringLiteral("Alpha"));
    ASSERT_FALSE(HasFatalFailure());
    settle(400);

    click(QStringLiteral("preset"));
    QQuickItem* warm = waitForItem(QStringLiteral("saved.Warm lead"));
    ASSERT_TRUE(warm) << "the saved preset is not in the preset menu";
    QQuickItem* alpha = waitForItem(QStringLiteral("saved.Alpha"));
    ASSERT_TRUE(alpha);
    QQuickItem* header = showing(QStringLiteral("My presets"));
    ASSERT_TRUE(header) << "no \"My presets\" section";
    shot("menu");

    // Top to bottom: the factory presets, then "My presets" and the saved ones in code-point order.
    const auto top = [](QQuickItem* item) { return item->mapToScene(QPointF(0, 0)).y(); };
    const std::size_t factory = GuitarRig::presets().size();
    for (std::size_t i = 0; i < factory; ++i) {
        QQuickItem* item = find(QStringLiteral("factory.") + QString::number(i));
        ASSERT_TRUE(item) << "factory preset " << i << " is not listed";
        EXPECT_LT(top(item), top(header)) << "factory preset " << i << " is below \"My presets\"";
        if (i > 0) {
            EXPECT_GT(top(item), top(find(QStringLiteral("factory.") + QString::number(i - 1))));
        }
    }
    EXPECT_LT(top(header), top(alpha));
    EXPECT_LT(top(alpha), top(warm));
    key(QStringLiteral("Escape"));
    settle(400);
}
