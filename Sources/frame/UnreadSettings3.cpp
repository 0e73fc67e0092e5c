/*
 * Takes the path of an unreadable settings file from the settings once, at construction, and words
 * a notice about it in the current language. Without such a path, the title and text are empty.
 */
#include "frame/UnreadSettings3.h"

#include "frame/StudioLanguage.h"

namespace quillmar::frame {

UnreadSettings3::UnreadSettings3(QObject* parent) : UnreadSettings3(platform::defaults(), parent) {}

UnreadSettings3::UnreadSettings3(platform::Defaults& defaults, QObject* parent)
    : QObject(parent), kept_(defaults.takeUnreadFile()) {
    // Only the wording can change, so a language switch is the one cause of `changed`.
    connect(&StudioLanguage::shared(), &StudioLanguage::englishChanged, this, &UnreadSettings3::changed);
}

QString UnreadSettings3::title() const {
    if (!kept_) return {};
    return StudioLanguage::shared().english() ? QStringLiteral("Settings could not be read")
                                              : QStringLiteral("设置无法读取");
}

QString UnreadSettings3::text() const { return kept_ ? message(*kept_, StudioLanguage::shared().english()) : QString(); }

QString UnreadSettings3::dismiss() const {
    return StudioLanguage::shared().english() ? QStringLiteral("OK") : QStringLiteral("知道了");
}

QString UnreadSettings3::message(const std::filesystem::path& kept, bool english) {
    const QString name = QString::fromStdString(kept.string());
    return english ? QStringLiteral("The settings could not be read, so the defaults are in use. The settings file "
                                    "was kept as “%1”.").arg(name)
                   : QStringLiteral("设置无法读取，正在使用默认设置。原设置文件已保留为“%1”。").arg(name);
}

}  // namespace quillmar::frame
