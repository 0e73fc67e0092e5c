/*
 * Shows failed settings writes one at a time. The settings call a watcher on whatever thread
 * failed; it posts to the main thread, where take fetches a failure if none is on show. QML
 * displays the text and calls next, which clears it and fetches another. The static message and
 * subject build the wording from the failure's cause and key.
 */
#include "frame/UnsavedSettings3.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <array>
#include <system_error>

#include "frame/StudioLanguage.h"

namespace quillmar::frame {

namespace {

// One row of the table that subject searches from the top; the first match wins.
// "studio.updates.nextLaunch" must therefore stand above "studio.updates.", or it would be
// described as the update state and settings.
struct Subject {
    std::string_view prefix;  // a key, or a family of keys ending in "."
    const char* zh;
    const char* en;
};

// The settings people change by name, most specific first.
constexpr std::array subjects{
    Subject{"Quillmar.GuitarPresets.v1", "吉他预设", "the guitar presets"},
    Subject{"studio.learn.", "学习进度", "the lesson progress"},
    Subject{"studio.updates.nextLaunch", "已安排的更新", "the scheduled update"},
    Subject{"studio.updates.", "更新状态和设置", "the update state and settings"},
    Subject{"studio.layout.", "窗口布局", "the window layout"},
    Subject{"audio.playback.", "播放设置", "the playback settings"},
    Subject{"blueprint.", "蓝图视图", "the blueprint view"},
    Subject{"english", "界面语言", "the interface language"},
    Subject{"quillmar.studio.skin", "外观", "the appearance"},
    Subject{"studio.showTips", "提示设置", "the tips setting"},
    Subject{"Quillmar3.LastGenre", "上次的曲风", "the last genre"},
};

}  // namespace

UnsavedSettings3::UnsavedSettings3(QObject* parent) : UnsavedSettings3(platform::defaults(), parent) {}

UnsavedSettings3::UnsavedSettings3(platform::Defaults& defaults, QObject* parent)
    : QObject(parent), defaults_(defaults), self_(std::make_shared<UnsavedSettings3*>(this)) {
    connect(&StudioLanguage::shared(), &StudioLanguage::englishChanged, this, &UnsavedSettings3::changed);
    // The callbacks hold only a weak pointer: a strong one would keep the shared pointer alive
    // past this object, and the lambda would then call take on freed memory.
    std::weak_ptr<UnsavedSettings3*> self = self_;
    watch_ = defaults_.watchWriteFailures([self] {
        auto* app = QCoreApplication::instance();
        // With no application object there is no event loop to post to, so the report is dropped
        // here; the failure itself is fetched by take.
        if (!app) return;
        // Posted to the main thread, where this object lives and dies: it is either alive there or gone.
        QMetaObject::invokeMethod(
            app,
            [self] {
                if (const auto alive = self.lock()) (*alive)->take();
            },
            Qt::QueuedConnection);
    });
    // Catches a failure from before this object existed. Doing it after the watch is set leaves no
    // gap between the two. Nobody can be connected to `arrived` yet, so a new window has to look
    // at `pending` as well.
    take();
}

UnsavedSettings3::~UnsavedSettings3() { defaults_.unwatchWriteFailures(watch_); }

void UnsavedSettings3::take() {
    if (failure_) return;  // the one shown is put away first
    failure_ = defaults_.takeWriteFailure();
    if (!failure_) return;
    // `changed` goes first so that bindings already have the new text when `arrived` opens the
    // notice.
    emit changed();
    emit arrived();
}

void UnsavedSettings3::next() {
    if (!failure_) return;
    failure_.reset();
    // Announced before the next take, so `pending` is seen to go false even when another failure
    // follows at once.
    emit changed();
    take();
}

QString UnsavedSettings3::title() const {
    if (!failure_) return {};
    return StudioLanguage::shared().english() ? QStringLiteral("Settings could not be saved")
                                              : QStringLiteral("设置无法保存");
}

QString UnsavedSettings3::text() const {
    return failure_ ? message(*failure_, StudioLanguage::shared().english()) : QString();
}

QString UnsavedSettings3::dismiss() const {
    return StudioLanguage::shared().english() ? QStringLiteral("OK") : QStringLiteral("知道了");
}

QString UnsavedSettings3::subject(std::string_view key, bool english) {
    for (const Subject& s : subjects) {
        // A prefix ending in "." covers its whole family: "studio.layout.main" gives "the window
        // layout". Others must match exactly, so "english2" is not the interface language and
        // falls through to its raw name in quotes.
        const bool family = s.prefix.ends_with('.');
        if (family ? key.starts_with(s.prefix) : key == s.prefix)
            return QString::fromUtf8(english ? s.en : s.zh);
    }
    const QString name = QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
    return english ? QStringLiteral("the setting “%1”").arg(name) : QStringLiteral("设置“%1”").arg(name);
}

QString UnsavedSettings3::message(const platform::DefaultsWriteFailure& failure, bool english) {
    using Cause = platform::DefaultsWriteFailure::Cause;
    const QString what = subject(failure.key, english);
    const QString file = QString::fromStdString(failure.file.string());
    QString why;
    switch (failure.cause) {
        case Cause::unwritable: {
            // A nonzero error is a system error number, turned into the system's own words; with
            // zero, the failure's detail text is used instead.
            const QString reason = failure.error != 0
                                       ? QString::fromStdString(std::system_category().message(failure.error))
                                       : QString::fromStdString(failure.detail);
            why = english ? QStringLiteral("the settings file “%1” cannot be written (%2)").arg(file, reason)
                          : QStringLiteral("无法写入设置文件“%1”（%2）").arg(file, reason);
            break;
        }
        case Cause::tooLarge:
            why = english ? QStringLiteral("the settings would be too large to read back")
                          : QStringLiteral("设置过大，无法再读回");
            break;
        case Cause::invalidText:
            why = english ? QStringLiteral("its text is not valid and cannot be stored")
                          : QStringLiteral("其文字无效，无法保存");
            break;
        case Cause::unreadKept:
            why = english ? QStringLiteral("the settings file “%1” could not be read, so it is left as it is").arg(file)
                          : QStringLiteral("设置文件“%1”无法读取，为保留它不会覆盖").arg(file);
            break;
    }
    // Invalid text is the one cause where the change was refused, so it must not promise that the
    // change is kept until quitting. Passing both values to one arg call matters: a "%2" inside a
    // file name is then not taken for a placeholder.
    if (failure.cause == Cause::invalidText)
        return english ? QStringLiteral("Could not save %1: %2. The change was not made.").arg(what, why)
                       : QStringLiteral("无法保存%1：%2。此更改未生效。").arg(what, why);
    // Later changes of the same cause are not told again; they too are kept for this run only.
    return english ? QStringLiteral("Could not save %1: %2. The change is kept until you quit; later "
                                    "changes that cannot be saved for the same reason are not told again.")
                         .arg(what, why)
                   : QStringLiteral("无法保存%1：%2。更改会保留到退出为止；之后因同一原因无法保存的更改不再提示。")
                         .arg(what, why);
}

}  // namespace quillmar::frame
