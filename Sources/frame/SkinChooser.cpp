/*
 * Holds the chooser's state and tells QML about it through signals, each setter ignoring a value
 * it already has. A choice travels outwards as a signal only; skin_ changes in setSkin alone.
 */
#include "frame/SkinChooser.h"

#include "frame/SkinScope.h"

namespace quillmar::frame {

SkinChooser::SkinChooser(QObject* parent) : QObject(parent) {
    // The derived texts have signals of their own: setEnglish(true) on a fresh object emits
    // englishChanged, which in turn emits buttonTextChanged and valueChanged.
    connect(this, &SkinChooser::englishChanged, this, &SkinChooser::buttonTextChanged);
    connect(this, &SkinChooser::compactChanged, this, &SkinChooser::buttonTextChanged);
    connect(this, &SkinChooser::englishChanged, this, &SkinChooser::valueChanged);
    connect(this, &SkinChooser::skinChanged, this, &SkinChooser::valueChanged);
}

void SkinChooser::setSkin(const QString& raw) {
    StudioSkin skin = skinOf(raw);
    if (skin == skin_) return;
    skin_ = skin;
    emit skinChanged();
}

void SkinChooser::setEnglish(bool english) {
    if (english == english_) return;
    english_ = english;
    emit englishChanged();
}

void SkinChooser::setCompact(bool compact) {
    if (compact == compact_) return;
    compact_ = compact;
    emit compactChanged();
}

QStringList SkinChooser::cards() const {
    QStringList names;
    for (StudioSkin skin : allSkins) names.append(QString::fromUtf8(rawValue(skin)));
    return names;
}

QString SkinChooser::label() const { return english_ ? QStringLiteral("Themes") : QStringLiteral("皮肤"); }
QString SkinChooser::closeLabel() const { return english_ ? QStringLiteral("Close") : QStringLiteral("关闭"); }
QString SkinChooser::buttonText() const { return compact_ ? QString() : label(); }
QString SkinChooser::value() const { return QString::fromUtf8(frame::title(skin_, english_)); }
QString SkinChooser::title(const QString& raw) const { return QString::fromUtf8(frame::title(skinOf(raw), english_)); }

bool SkinChooser::isCurrent(const QString& raw) const {
    // Parsed without the default fallback of skinOf, so an unknown text matches no skin even while
    // the default one is current.
    auto skin = parseSkin(raw.toStdString());
    return skin && *skin == skin_;
}

void SkinChooser::open() {
    if (showing_) return;
    showing_ = true;
    emit showingChanged();
}

void SkinChooser::close() {
    if (!showing_) return;
    showing_ = false;
    emit showingChanged();
}

void SkinChooser::choose(const QString& raw) {
    auto skin = parseSkin(raw.toStdString());
    // An unknown text announces nothing, yet the popup still closes. The signal goes out first, so
    // directly connected receivers run while showing is still true.
    if (skin) emit chosen(QString::fromUtf8(rawValue(*skin)));
    close();
}

}  // namespace quillmar::frame
