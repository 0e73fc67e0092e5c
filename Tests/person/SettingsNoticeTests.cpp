// A settings file that cannot be read, in a person's hands: the studio (or the companion) opens with the
// defaults and its first window says once where the file was kept; the copy stays as it was, and neither
// the next window nor the next start says it again.
#include "Person.h"

#include <QQuickItem>

#include <fstream>
#include <sstream>
#include <thread>

#include "companion/AudioCompanion3.h"
#include "frame/UnreadSettings3.h"
#include "frame/UnsavedSettings3.h"
#include "support/Unwritable.h"
#include "frame/StudioLanguage.h"
#include "frame/StudioSkin.h"
#include "platform/defaults/Defaults.h"
#include "platform/defaults/linux/FileDefaults.h"

using namespace quillmar;
using namespace quillmar::person;
namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// One key twice: the file means two things, so none of it is read.
const std::string duplicated = R"({"studio.showTips":{"bool":false},"studio.showTips":{"bool":true},)"
                               R"("studio.timeline.zoom":{"double":3.5}})";

class SettingsNoticeByHand : public Person {
protected:
    const fs::path folder = Session::shared().root / "config" / "Quillmar";
    const fs::path settings = folder / "defaults.json";

    void SetUp() override {
        Person::SetUp();
        had_ = fs::exists(settings);
        if (had_) before_ = slurp(settings);
    }
    void TearDown() override {
        Person::TearDown();
        companion_.reset();
        // The suite's own settings come back, and the copies this test made go.
        if (previous_) platform::installDefaults(std::move(previous_));
        for (const fs::path& copy : copies()) fs::remove_all(copy);
        fs::remove(settings);
        if (had_) std::ofstream(settings, std::ios::binary) << before_;
    }

    // A new start of the program over the settings file as it is now.
    void restart() {
        auto fresh = std::make_shared<platform::FileDefaults>(settings);
        // Never freed: whatever took the settings during the test may still hold them at its end.
        static std::vector<std::shared_ptr<platform::Defaults>> started;
        started.push_back(fresh);
        auto old = platform::installDefaults(std::move(fresh));
        if (!previous_) previous_ = std::move(old);
    }
    void damage() {
        fs::create_directories(folder);
        std::ofstream(settings, std::ios::binary | std::ios::trunc) << duplicated;
    }
    std::vector<fs::path> copies() const {
        std::vector<fs::path> out;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().filename().string().starts_with("defaults.json.corrupt-")) out.push_back(entry.path());
        return out;
    }
    QQuickItem* notice(int ms) const { return waitForItem(QStringLiteral("settingsNotice.text"), ms); }
    // The studio window's notice once the window has made it, after its first frame: it opens as it is made
    // when there is something to say, so only a made notice that is shut shows that nothing was said.
    QObject* madeNotice() const { return window() ? madeNotice(window()->contentItem()) : nullptr; }
    // Down the visual tree: what a loader makes has no object parent.
    static QObject* madeNotice(QQuickItem* item) {
        for (QObject* child : item->children())
            if (child->objectName() == QStringLiteral("settingsNotice")) return child;
        for (QQuickItem* child : item->childItems())
            if (QObject* found = madeNotice(child)) return found;
        return nullptr;
    }
    void saysNothing() {
        QObject* made = nullptr;
        ASSERT_TRUE(waitFor([&] { return (made = madeNotice()) != nullptr; })) << "the window makes no notice";
        EXPECT_FALSE(made->property("visible").toBool()) << "the notice opens again";
        EXPECT_FALSE(notice(0));
    }

    void openCompanion() {
        companion_ = std::make_unique<companion::AudioCompanion3>(platform::defaults(),
                                                                  companion::AudioCompanion3::Options{});
        ASSERT_TRUE(companion_->start());
        ASSERT_TRUE(companion_->window());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(companion_->window(), patience));
        ASSERT_TRUE(waitForItem(QStringLiteral("audio.workspace")));
    }
    void closeCompanion() {
        companion_.reset();
        settle(300);
    }

    // The notice names the kept copy; the OK button puts it away.
    void readAndDismiss(const fs::path& copy) {
        QQuickItem* text = notice(patience);
        ASSERT_TRUE(text) << "no notice of the unread settings";
        const bool english = frame::StudioLanguage::shared().english();
        EXPECT_EQ(text->property("text").toString(), frame::UnreadSettings3::message(copy, english));
        EXPECT_TRUE(text->property("text").toString().contains(QString::fromStdString(copy.filename().string())));
        shot("notice");
        QQuickItem* ok = waitForItem(QStringLiteral("settingsNotice.ok"));
        ASSERT_TRUE(ok);
        click(ok);
        EXPECT_TRUE(waitFor([&] { return !find(QStringLiteral("settingsNotice.text")); })) << "the notice stays";
    }

private:
    bool had_ = false;
    std::string before_;
    std::shared_ptr<platform::Defaults> previous_;
    std::unique_ptr<companion::AudioCompanion3> companion_;
};

class SettingsNoticeInEachLook : public InEachLook<SettingsNoticeByHand> {};

}  // namespace

// A setting the studio could not save is told; Return puts the notice away as its OK does, in either
// language.
TEST_P(SettingsNoticeInEachLook, ReturnPutsTheUnsavedNoticeAway) {
    restart();
    startStudio();
    {
        const quillmar::test::Unwritable blocked(folder);
        std::thread([] { platform::defaults().set(std::string("studio.timeline.zoom"), 2.5); }).join();
        QQuickItem* text = notice(patience);
        ASSERT_TRUE(text) << "the studio does not say the setting could not be saved";
        EXPECT_TRUE(text->property("text").toString().startsWith(t("无法保存", "Could not save")))
            << text->property("text").toString().toStdString();
        shot("unsaved");
        key(QStringLiteral("Return"));
        EXPECT_TRUE(waitFor([&] { return !find(QStringLiteral("settingsNotice.text")); })) << "Return leaves the notice open";
    }
    saysNothing();
}

INSTANTIATE_TEST_SUITE_P(Looks, SettingsNoticeInEachLook, ::testing::ValuesIn(quillmar::testing::looks), lookName);

TEST_F(SettingsNoticeByHand, TheStudioSaysOnceWhereTheUnreadFileWasKept) {
    damage();
    restart();
    const auto kept = copies();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(slurp(kept.front()), duplicated);
    // The defaults are in use: nothing of the file was read.
    EXPECT_FALSE(platform::defaults().object("studio.timeline.zoom"));
    startStudio();
    readAndDismiss(kept.front());

    // The next start finds no damaged file and says nothing; the copy is as it was.
    endStudio();
    restart();
    startStudio();
    saysNothing();
    EXPECT_EQ(copies(), kept);
    EXPECT_EQ(slurp(kept.front()), duplicated);
}

TEST_F(SettingsNoticeByHand, TheCompanionSaysItAndTheStudioAfterItDoesNot) {
    damage();
    restart();
    openCompanion();
    const auto kept = copies();
    ASSERT_EQ(kept.size(), 1u);
    readAndDismiss(kept.front());
    closeCompanion();

    // The same run's next window has nothing more to say.
    startStudio();
    saysNothing();
    EXPECT_EQ(slurp(kept.front()), duplicated);
}

// A setting written on a worker thread while the settings folder cannot be written: the companion's
// window says so once, in its language, and goes on.
TEST_F(SettingsNoticeByHand, TheCompanionSaysWhatCouldNotBeSaved) {
    restart();
    openCompanion();
    ASSERT_FALSE(HasFatalFailure());
    {
        const quillmar::test::Unwritable blocked(folder);
        std::thread([] { platform::defaults().set(std::string(frame::skinKey), std::string("classic")); }).join();
        QQuickItem* text = notice(patience);
        ASSERT_TRUE(text) << "the companion does not say the setting could not be saved";
        const auto failure = platform::DefaultsWriteFailure{platform::DefaultsWriteFailure::Cause::unwritable, 0,
                                                            settings, std::string(frame::skinKey), ""};
        const bool english = frame::StudioLanguage::shared().english();
        EXPECT_TRUE(text->property("text").toString().startsWith(
            frame::UnsavedSettings3::message(failure, english).section(english ? QStringLiteral(":") : QStringLiteral("："), 0, 0)))
            << text->property("text").toString().toStdString();
        shot("unsaved");
        QQuickItem* ok = waitForItem(QStringLiteral("settingsNotice.ok"));
        ASSERT_TRUE(ok);
        click(ok);
        EXPECT_TRUE(waitFor([&] { return !find(QStringLiteral("settingsNotice.text")); })) << "the notice stays";
        EXPECT_EQ(platform::defaults().string(std::string(frame::skinKey)), "classic");
    }
    closeCompanion();
}
