/*
 * Keeps the interface language in three places that must agree: this object, the global Lang and
 * the stored defaults. Construction fills the first two, setEnglish updates all three and then
 * signals, and the view relays that signal to its own listeners.
 */
#include "frame/StudioLanguage.h"

#include <QLocale>
#include <QtDebug>

#include <string>
#include <vector>

#include "core/Lang.h"
#include "frame/Language.h"

namespace quillmar::frame {

namespace {

std::vector<std::string> languages(const QStringList& list) {
    std::vector<std::string> out;
    out.reserve(list.size());
    for (const QString& l : list) out.push_back(l.toStdString());
    return out;
}

}  // namespace

StudioLanguage::StudioLanguage(platform::Defaults& defaults, const QStringList& uiLanguages, QObject* parent)
    : QObject(parent), defaults_(defaults) {
    english_ = initialEnglish(defaults_, languages(uiLanguages));
    Lang::setEnglish(english_);
}

StudioLanguage& StudioLanguage::shared() {
    // Never deleted, so references to it stay valid while the program exits.
    static StudioLanguage* const instance = new StudioLanguage(platform::defaults(), QLocale::system().uiLanguages());
    return *instance;
}

void StudioLanguage::setEnglish(bool english) {
    const bool changed = english != english_;
    english_ = english;
    Lang::setEnglish(english);
    try {
        // Written even when the value is unchanged. A failure is only logged, so the choice still
        // holds for this run.
        defaults_.set(englishKey, english);
    } catch (const std::exception& e) {
        qWarning("The language choice could not be stored: %s", e.what());
    }
    if (changed) emit englishChanged(english);
}

QString StudioLanguage::label(const QString& zh, bool english) const {
    if (!english) return zh;
    // Needs a name of its own, because the view passed below points into its buffer. A text
    // without an English label comes back unchanged.
    const QByteArray utf8 = zh.toUtf8();
    const auto found = englishLabel(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    return found ? QString::fromUtf8(found->data(), static_cast<qsizetype>(found->size())) : zh;
}

QString StudioLanguage::status(const QString& text, bool english) const {
    if (!english) return text;
    const QByteArray utf8 = text.toUtf8();
    return QString::fromStdString(
        displayStatus(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())), true));
}

StudioLanguageView::StudioLanguageView(QObject* parent) : QObject(parent) {
    connect(&StudioLanguage::shared(), &StudioLanguage::englishChanged, this, &StudioLanguageView::englishChanged);
}

}  // namespace quillmar::frame
