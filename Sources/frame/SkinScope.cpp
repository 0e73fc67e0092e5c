/*
 * Gives each QML object that uses the attached property an effective skin, found by walking up
 * from its owner to the nearest explicit skin. Each attached object remembers the chain it walked
 * and listens for parent changes along it. A change of tree therefore resolves again from below,
 * while setting or resetting a skin goes through the registry to those whose chain holds the
 * changed owner. The colour getters then read the tables for the effective skin, and the Skins
 * singleton reads them for a named one.
 */
#include "frame/SkinScope.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>

namespace quillmar::frame {

namespace {

// Raw pointers to the live attached objects: the constructor inserts and the destructor removes,
// so no entry outlives its object.
QSet<SkinAttached*>& registry() {
    static QSet<SkinAttached*> all;
    return all;
}

SkinAttached* existing(QObject* object) {
    // With false the lookup creates nothing; walking up must not attach a skin object to each
    // ancestor.
    return qobject_cast<SkinAttached*>(qmlAttachedPropertiesObject<SkinScope>(object, false));
}

// The object a skin is inherited from: an item's parent item; for the item that carries a popup, the
// popup, and for the popup the item it belongs to; for a window's top item, the window.
QObject* up(QObject* object) {
    if (auto* item = qobject_cast<QQuickItem*>(object)) {
        // A popup's item sits visually in the overlay, so parentItem would miss the popup; its
        // QObject parent leads there. The classes are matched by name because Qt keeps them in
        // private headers.
        if (item->inherits("QQuickPopupItem")) {
            if (QObject* popup = item->parent(); popup && popup->inherits("QQuickPopup")) return popup;
        }
        if (QQuickItem* parent = item->parentItem()) return parent;
        return item->window();
    }
    if (object->inherits("QQuickPopup")) {
        if (auto* parent = object->property("parent").value<QQuickItem*>()) return parent;
        return object->parent();
    }
    // A window ends the walk, even when it has a QObject parent.
    if (qobject_cast<QWindow*>(object)) return nullptr;
    return object->parent();
}

const char* familyName(SkinFamily family) {
    switch (family) {
    case SkinFamily::classic: return "classic";
    case SkinFamily::candy: return "candy";
    case SkinFamily::light: return "light";
    }
    return "candy";
}

}  // namespace

QColor toColor(std::uint32_t value) {
    // The top byte is ignored and the colour is opaque: 0xFF8000 gives 255, 128, 0.
    return QColor(static_cast<int>((value >> 16) & 255), static_cast<int>((value >> 8) & 255),
                  static_cast<int>(value & 255));
}

QVariantList toColors(const ColorPair& pair) { return {toColor(pair[0]), toColor(pair[1])}; }

StudioSkin skinOf(const QString& raw) { return parseSkin(raw.toStdString()).value_or(defaultSkin); }

SkinAttached::SkinAttached(QObject* owner) : QObject(owner), owner_(owner) {
    registry().insert(this);
    resolve();
}

SkinAttached::~SkinAttached() {
    registry().remove(this);
    for (const auto& connection : watching_) disconnect(connection);
}

QString SkinAttached::skin() const { return QString::fromUtf8(rawValue(effective_)); }

void SkinAttached::setSkin(const QString& raw) {
    StudioSkin skin = skinOf(raw);
    // Setting the skin already inherited still goes through: the effective value stays and no
    // signal is sent, but later changes further up no longer reach this object.
    if (explicit_ && own_ == skin) return;
    explicit_ = true;
    own_ = skin;
    followers();
}

void SkinAttached::resetSkin() {
    if (!explicit_) return;
    explicit_ = false;
    followers();
}

// Only the objects whose way up reaches this one inherit through it; the rest keep their source. Views
// set skins while thousands of items are being made, so the others are not walked again. Resolution reads
// only the skins set explicitly, so the order in which the followers resolve is free.
void SkinAttached::followers() {
    // A copy, since resolve emits skinChanged and a handler may create attached objects, which
    // would alter the registry during the loop.
    const QList<SkinAttached*> all = registry().values();
    for (SkinAttached* attached : all)
        if (attached == this || attached->chain_.contains(owner_)) attached->resolve();
}

void SkinAttached::resolve() {
    StudioSkin result = defaultSkin;
    QList<QObject*> chain{owner_};
    if (explicit_) {
        result = own_;
    } else {
        for (QObject* object = up(owner_); object; object = up(object)) {
            chain.append(object);
            if (SkinAttached* attached = existing(object); attached && attached->explicit_) {
                result = attached->own_;
                break;
            }
        }
    }
    // Comes before the early return because a new path can lead to the same skin, and the
    // connections must follow that path.
    watch(chain);
    if (result == effective_) return;
    effective_ = result;
    emit skinChanged();
}

// A change of parent anywhere on the way up can change where the skin comes from.
void SkinAttached::watch(const QList<QObject*>& chain) {
    if (chain == chain_ && !watching_.isEmpty()) return;
    for (const auto& connection : watching_) disconnect(connection);
    watching_.clear();
    chain_ = chain;
    for (QObject* object : chain) {
        if (auto* item = qobject_cast<QQuickItem*>(object)) {
            watching_.append(connect(item, &QQuickItem::parentChanged, this, &SkinAttached::resolve));
            // An item without a parent inherits from its window, so it alone needs windowChanged;
            // items below it are reached through this link of their chain.
            if (!item->parentItem())
                watching_.append(connect(item, &QQuickItem::windowChanged, this, &SkinAttached::resolve));
        } else if (object->inherits("QQuickPopup")) {
            // The popup's type is not known here, so the connection is made by signal name, which
            // requires resolve to stay declared as a slot.
            watching_.append(connect(object, SIGNAL(parentChanged()), this, SLOT(resolve())));
        }
    }
}

QString SkinAttached::family() const { return QString::fromLatin1(familyName(skinFamily(effective_))); }

QString SkinAttached::heading() const {
    return frame::heading(effective_) == FontDesign::serif ? QStringLiteral("serif") : QStringLiteral("rounded");
}

QColor SkinAttached::accent() const { return toColor(style(effective_).accent); }
QColor SkinAttached::panel() const { return toColor(style(effective_).panel); }
QColor SkinAttached::outline() const { return toColor(style(effective_).outline); }
QColor SkinAttached::base() const { return toColor(style(effective_).base); }
QColor SkinAttached::surface() const { return toColor(style(effective_).surface); }
QColor SkinAttached::muted() const { return toColor(style(effective_).muted); }
QColor SkinAttached::selected() const { return toColor(style(effective_).selected); }
QColor SkinAttached::titleInk() const { return toColor(style(effective_).titleInk); }
QVariantList SkinAttached::keycap() const { return toColors(style(effective_).keycap); }
QVariantList SkinAttached::ribbon() const { return toColors(style(effective_).ribbon); }
QColor SkinAttached::track(int index) const { return toColor(frame::track(effective_, index)); }
QColor SkinAttached::audioColor3(const QString& key) const {
    return toColor(frame::audioColor3(effective_, key.toStdString()));
}
QColor SkinAttached::wordmarkInk(int index) const { return toColor(frame::wordmarkInk(effective_, index)); }

SkinAttached* SkinScope::qmlAttachedProperties(QObject* object) { return new SkinAttached(object); }

StudioSkin SkinScope::of(QObject* object) {
    // With true the attached object is created if absent, so an object that never used the
    // property still gets its inherited skin.
    auto* attached = qobject_cast<SkinAttached*>(qmlAttachedPropertiesObject<SkinScope>(object, true));
    return attached ? attached->value() : defaultSkin;
}

QStringList Skins::all() const {
    QStringList names;
    for (StudioSkin skin : allSkins) names.append(QString::fromUtf8(rawValue(skin)));
    return names;
}

QString Skins::defaultSkinName() const { return QString::fromUtf8(rawValue(defaultSkin)); }
QColor Skins::gold() const { return toColor(frame::gold); }
QColor Skins::ink() const { return toColor(frame::ink); }
QString Skins::normalized(const QString& raw) const { return QString::fromUtf8(rawValue(skinOf(raw))); }

QString Skins::title(const QString& raw, bool english) const {
    return QString::fromUtf8(frame::title(skinOf(raw), english));
}

bool Skins::isLight(const QString& raw) const { return frame::isLight(skinOf(raw)); }
QColor Skins::track(const QString& raw, int index) const { return toColor(frame::track(skinOf(raw), index)); }
// The sign does not matter, as toColor reads the low 24 bits: -1 gives white.
QColor Skins::rgb(int value) const { return toColor(static_cast<std::uint32_t>(value)); }

}  // namespace quillmar::frame
