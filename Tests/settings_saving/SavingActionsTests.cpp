// Every action that saves a setting, walked with the settings folder unwritable and with the store at its
// size limit: nothing throws, what the person did holds in memory for the run, and the store has the
// failure waiting to be told, once, naming the setting.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/GuitarRig.h"
#include "core/Lang.h"
#include "frame/PreferenceHistory3.h"
#include "frame/StudioLanguage.h"
#include "frame/StudioSkin.h"
#include "learning/LessonAttempt3.h"
#include "platform/defaults/Folders.h"
#include "platform/defaults/linux/FileDefaults.h"
#include "scenes/PedalChain3.h"
#include "support/Unwritable.h"
#include "updater/MacUpdates3.h"

namespace quillmar {
namespace {

namespace fs = std::filesystem;
using platform::DefaultsWriteFailure;
using platform::FileDefaults;

struct Action {
    const char* what;
    std::string key;
    // Does what the person does; answers whether what they did holds afterwards.
    std::function<bool(platform::Defaults&)> run;
    // Whether it makes the store larger (a deletion at the size limit is simply stored).
    bool grows = true;
};

QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

std::vector<Action> actions() {
    using frame::TrackedSetting3;
    return {
        {"guitar preset saved", std::string(scenes::presetLibraryKey),
         [](platform::Defaults& d) {
             scenes::storePreset(d, "My crunch", GuitarRig::crunch());
             return scenes::savedPresets(d).contains("My crunch");
         }},
        {"guitar preset deleted", std::string(scenes::presetLibraryKey),
         [](platform::Defaults& d) {
             scenes::storePreset(d, "Stored", std::nullopt);
             return !scenes::savedPresets(d).contains("Stored");
         },
         false},
        {"lesson done", std::string(learning::progressDoneKey),
         [](platform::Defaults& d) {
             TrackedSetting3 done(d, q(learning::progressDoneKey), TrackedSetting3::Kind::text, QString());
             done.setValue(QStringLiteral("scales-1"));
             return done.value().toString() == QStringLiteral("scales-1");
         }},
        {"lesson in progress", std::string(learning::progressCurrentKey),
         [](platform::Defaults& d) {
             frame::PreferenceHistory3 history;
             TrackedSetting3 current(d, q(learning::progressCurrentKey), TrackedSetting3::Kind::text, QString(),
                                     &history);
             current.setValue(QStringLiteral("chords-2"));
             return current.value().toString() == QStringLiteral("chords-2") && history.canUndo();
         }},
        {"skin chosen", std::string(frame::skinKey),
         [](platform::Defaults& d) {
             TrackedSetting3 skin(d, q(frame::skinKey), TrackedSetting3::Kind::skin, QStringLiteral("candy"));
             skin.setValue(QStringLiteral("classic"));
             return skin.value().toString() == QStringLiteral("classic");
         }},
        {"interface language", "english",
         [](platform::Defaults& d) {
             frame::StudioLanguage language(d, {QStringLiteral("zh-CN")});
             language.setEnglish(!language.english());
             const bool held = d.object("english").has_value();
             Lang::setEnglish(false);
             return held;
         }},
        {"update channel", updater::MacUpdates3::channelKey,
         [](platform::Defaults& d) {
             updater::MacUpdates3 updates(d);
             updates.setChannelName(QStringLiteral("preview"));
             return updater::MacUpdates3(d).channelName() == QStringLiteral("preview");
         }},
        {"update daily check", updater::MacUpdates3::checkKey,
         [](platform::Defaults& d) {
             updater::MacUpdates3 updates(d);
             updates.setAutoCheck(!updates.autoCheck());
             return d.object(updater::MacUpdates3::checkKey).has_value();
         }},
    };
}

class SavingActions : public ::testing::Test {
protected:
    platform::TemporaryFolder tmp{"saving-actions"};
    fs::path file = tmp.path() / "Quillmar" / "defaults.json";

    // A store holding one preset the deleting action takes away and, with `room`, a filler that leaves
    // exactly that many bytes below `largest`.
    void seed(std::optional<std::uint64_t> room = std::nullopt, std::uint64_t largest = FileDefaults::limit) {
        fs::remove_all(file.parent_path());
        FileDefaults d(file, largest);
        scenes::storePreset(d, "Stored", GuitarRig::crunch());
        if (!room) return;
        ASSERT_TRUE(d.set("filler", std::string(1000, 'x')));
        const std::uint64_t size = fs::file_size(file);
        ASSERT_TRUE(d.set("filler", std::string(1000 + (largest - *room - size), 'x')));
        ASSERT_EQ(fs::file_size(file), largest - *room);
    }
};

TEST_F(SavingActions, WithTheSettingsFolderUnwritable) {
    for (const Action& a : actions()) {
        seed();
        FileDefaults d(file);
        const test::Unwritable blocked(file.parent_path());
        bool held = false;
        EXPECT_NO_THROW(held = a.run(d)) << a.what;
        EXPECT_TRUE(held) << a.what;
        const auto told = d.takeWriteFailure();
        ASSERT_TRUE(told) << a.what;
        EXPECT_EQ(told->cause, DefaultsWriteFailure::Cause::unwritable) << a.what;
        EXPECT_EQ(told->key, a.key) << a.what;
        EXPECT_FALSE(d.takeWriteFailure()) << a.what << ": one cause is told once";
    }
}

TEST_F(SavingActions, WithTheStoreAtItsSizeLimit) {
    constexpr std::uint64_t largest = 64 * 1024;
    for (const Action& a : actions()) {
        // One byte short of the limit: whatever an action adds passes it.
        seed(1, largest);
        FileDefaults d(file, largest);
        ASSERT_TRUE(d.object("filler")) << a.what;
        bool held = false;
        EXPECT_NO_THROW(held = a.run(d)) << a.what;
        EXPECT_TRUE(held) << a.what;
        const auto told = d.takeWriteFailure();
        if (!a.grows) {
            EXPECT_FALSE(told) << a.what;
            EXPECT_FALSE(scenes::savedPresets(FileDefaults(file, largest)).contains("Stored")) << a.what;
            continue;
        }
        ASSERT_TRUE(told) << a.what;
        EXPECT_EQ(told->cause, DefaultsWriteFailure::Cause::tooLarge) << a.what;
        EXPECT_EQ(told->key, a.key) << a.what;
        // The file keeps what it held and stays readable.
        EXPECT_TRUE(FileDefaults(file, largest).object("filler")) << a.what;
        EXPECT_LE(fs::file_size(file), largest) << a.what;
    }
}

}  // namespace
}  // namespace quillmar
