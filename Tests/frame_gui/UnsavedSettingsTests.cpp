#include "frame/UnsavedSettings3.h"

#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QThread>

#include <cerrno>
#include <memory>
#include <system_error>
#include <thread>

#include <gtest/gtest.h>

#include "frame/StudioLanguage.h"
#include "platform/defaults/fake/MemoryDefaults.h"
#include "support/Patience.h"

namespace quillmar::frame {
namespace {

using Failure = platform::DefaultsWriteFailure;

TEST(UnsavedSettings, NamesWhatWasNotSavedAndWhyInEitherLanguage) {
    struct Case {
        Failure failure;
        const char* zh;
        const char* en;
    };
    const Case cases[] = {
        {{Failure::Cause::unwritable, EROFS, "/c/Quillmar/defaults.json", "Quillmar.GuitarPresets.v1", ""},
         "无法保存吉他预设：无法写入设置文件“/c/Quillmar/defaults.json”（Read-only file system）。更改会保留到退出为止；"
         "之后因同一原因无法保存的更改不再提示。",
         "Could not save the guitar presets: the settings file “/c/Quillmar/defaults.json” cannot be written "
         "(Read-only file system). The change is kept until you quit; later changes that cannot be saved for the "
         "same reason are not told again."},
        {{Failure::Cause::tooLarge, 0, "/c/d.json", "studio.learn.v1.done", "无法保存设置：设置过大"},
         "无法保存学习进度：设置过大，无法再读回。更改会保留到退出为止；之后因同一原因无法保存的更改不再提示。",
         "Could not save the lesson progress: the settings would be too large to read back. The change is kept "
         "until you quit; later changes that cannot be saved for the same reason are not told again."},
        {{Failure::Cause::invalidText, 0, "/c/d.json", "some.key", ""},
         "无法保存设置“some.key”：其文字无效，无法保存。此更改未生效。",
         "Could not save the setting “some.key”: its text is not valid and cannot be stored. The change was not "
         "made."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UnsavedSettings3::message(c.failure, false), QString::fromUtf8(c.zh));
        EXPECT_EQ(UnsavedSettings3::message(c.failure, true), QString::fromUtf8(c.en));
    }
    EXPECT_EQ(UnsavedSettings3::subject("studio.updates.last.stable", true), "the update state and settings");
    EXPECT_EQ(UnsavedSettings3::subject("studio.updates.nextLaunch", false), "已安排的更新");
    EXPECT_EQ(UnsavedSettings3::subject("studio.layout.desktop", true), "the window layout");
}

// A failure raised on a worker thread reaches the notice on the main thread; a second failure of the same
// cause is not told again, one of another cause waits behind the first, and a notice that is gone is
// never reached.
TEST(UnsavedSettings, EachCauseIsToldOnceOnTheMainThread) {
    platform::MemoryDefaults defaults;
    defaults.set("before", 1);
    auto notice = std::make_unique<UnsavedSettings3>(defaults, nullptr);
    EXPECT_FALSE(notice->pending());
    int arrived = 0;
    QObject::connect(notice.get(), &UnsavedSettings3::arrived, [&] {
        EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
        ++arrived;
    });
    defaults.failWrites(true);
    std::thread([&] {
        defaults.set("Quillmar.GuitarPresets.v1", std::string("{}"));
        defaults.set("studio.learn.v1.done", std::string("a"));
    }).join();
    EXPECT_FALSE(notice->pending());  // not on the worker's thread
    ASSERT_TRUE(QTest::qWaitFor([&] { return notice->pending(); }, testing::patience));
    QCoreApplication::processEvents();
    EXPECT_EQ(arrived, 1);
    EXPECT_TRUE(notice->text().contains(UnsavedSettings3::subject("Quillmar.GuitarPresets.v1", StudioLanguage::shared().english())));
    notice->next();
    EXPECT_FALSE(notice->pending());

    // A second notice (another window) has nothing to say: the cause was told.
    UnsavedSettings3 other(defaults, nullptr);
    EXPECT_FALSE(other.pending());

    // A new cause (the disk is full now) while the first notice is gone: the one still there takes it.
    notice.reset();
    defaults.failWrites(true, ENOSPC);
    std::thread([&] { defaults.set("studio.layout.narrow", 200.0); }).join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return other.pending(); }, testing::patience));
    EXPECT_EQ(arrived, 1);
    EXPECT_TRUE(other.text().contains(QString::fromStdString(std::system_category().message(ENOSPC))));
}

// The window's notice opens by itself when a setting cannot be saved, and its button puts it away.
TEST(UnsavedSettings, TheWindowsNoticeOpensWhenASettingCannotBeSaved) {
    auto defaults = std::make_shared<platform::MemoryDefaults>();
    const auto previous = platform::installDefaults(defaults);
    {
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport QtQuick.Controls\nimport Quillmar.Frame\n"
                          "ApplicationWindow { width: 500; height: 400; SettingsNotice3 {} }",
                          QUrl());
        std::unique_ptr<QObject> window(component.create());
        ASSERT_TRUE(window) << component.errorString().toStdString();
        auto* notice = window->findChild<QObject*>(QStringLiteral("settingsNotice"));
        ASSERT_TRUE(notice);
        EXPECT_FALSE(notice->property("opened").toBool());
        defaults->failWrites(true);
        defaults->set("studio.layout.desktop", 300.0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return notice->property("visible").toBool(); }, testing::patience));
        auto* text = window->findChild<QObject*>(QStringLiteral("settingsNotice.text"));
        ASSERT_TRUE(text);
        EXPECT_TRUE(text->property("text").toString().contains(
            UnsavedSettings3::subject("studio.layout.desktop", StudioLanguage::shared().english())));
        QMetaObject::invokeMethod(notice, "close");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !notice->property("visible").toBool(); }, testing::patience));
        // The same cause again: nothing more to say.
        defaults->set("studio.layout.narrow", 200.0);
        QCoreApplication::processEvents();
        EXPECT_FALSE(notice->property("visible").toBool());
    }
    platform::installDefaults(previous);
}

}  // namespace
}  // namespace quillmar::frame
