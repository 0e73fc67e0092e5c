#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QStringList>
#include <QVariantList>

#include "frame/StudioSkin.h"

class QQuickItem;

// The skin in QML: `Skin.skin` on any item (or window) sets the skin of that item and everything below it;
// every other item inherits the skin of its nearest ancestor that sets one, and `candy` at the root. The
// colour roles of the effective skin are read beside it (`Skin.accent`, `Skin.track(i)`, ...). Popups
// inherit from the item they are opened on, not from the overlay they are shown in.
namespace quillmar::frame {

class SkinAttached : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QString skin READ skin WRITE setSkin RESET resetSkin NOTIFY skinChanged)
    Q_PROPERTY(QString family READ family NOTIFY skinChanged)
    Q_PROPERTY(bool isLight READ isLight NOTIFY skinChanged)
    Q_PROPERTY(bool isCandy READ isCandy NOTIFY skinChanged)
    Q_PROPERTY(bool isClassic READ isClassic NOTIFY skinChanged)
    Q_PROPERTY(bool dark READ dark NOTIFY skinChanged)
    Q_PROPERTY(double radius READ radius NOTIFY skinChanged)
    Q_PROPERTY(QString heading READ heading NOTIFY skinChanged)
    Q_PROPERTY(QColor accent READ accent NOTIFY skinChanged)
    Q_PROPERTY(QColor panel READ panel NOTIFY skinChanged)
    Q_PROPERTY(QColor outline READ outline NOTIFY skinChanged)
    Q_PROPERTY(QColor base READ base NOTIFY skinChanged)
    Q_PROPERTY(QColor surface READ surface NOTIFY skinChanged)
    Q_PROPERTY(QColor muted READ muted NOTIFY skinChanged)
    Q_PROPERTY(QColor selected READ selected NOTIFY skinChanged)
    Q_PROPERTY(QColor titleInk READ titleInk NOTIFY skinChanged)
    Q_PROPERTY(QVariantList keycap READ keycap NOTIFY skinChanged)
    Q_PROPERTY(QVariantList ribbon READ ribbon NOTIFY skinChanged)

public:
    explicit SkinAttached(QObject* owner);
    ~SkinAttached() override;

    // The effective skin's raw value.
    QString skin() const;
    // Sets this subtree's skin; a text that is no raw value sets `candy`.
    void setSkin(const QString& raw);
    // Inherits again.
    void resetSkin();

    StudioSkin value() const { return effective_; }
    QString family() const;
    bool isLight() const { return frame::isLight(effective_); }
    bool isCandy() const { return frame::isCandy(effective_); }
    bool isClassic() const { return skinFamily(effective_) == SkinFamily::classic; }
    bool dark() const { return scheme(effective_) == ColorScheme::dark; }
    double radius() const { return frame::radius(effective_); }
    QString heading() const;
    QColor accent() const;
    QColor panel() const;
    QColor outline() const;
    QColor base() const;
    QColor surface() const;
    QColor muted() const;
    QColor selected() const;
    QColor titleInk() const;
    QVariantList keycap() const;
    QVariantList ribbon() const;

    Q_INVOKABLE QColor track(int index) const;
    Q_INVOKABLE QColor audioColor3(const QString& key) const;
    Q_INVOKABLE QColor wordmarkInk(int index) const;

signals:
    void skinChanged();

private slots:
    void resolve();

private:
    friend class SkinScope;
    void watch(const QList<QObject*>& chain);
    void followers();

    QObject* owner_;
    bool explicit_ = false;
    StudioSkin own_ = defaultSkin;
    StudioSkin effective_ = defaultSkin;
    QList<QMetaObject::Connection> watching_;
    QList<QObject*> chain_;  // what `watching_` listens to: the owner and its ancestors up to the skin's source
};

class SkinScope : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Skin)
    QML_UNCREATABLE("Skin is only an attached property")
    QML_ATTACHED(SkinAttached)

public:
    static SkinAttached* qmlAttachedProperties(QObject* object);

    // The effective skin of an item (or window), as the attached property would give it.
    static StudioSkin of(QObject* object);
};

// The skin tables for QML, for places that need a skin other than the inherited one.
class Skins : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QStringList all READ all CONSTANT)
    Q_PROPERTY(QString defaultSkin READ defaultSkinName CONSTANT)
    Q_PROPERTY(QColor gold READ gold CONSTANT)
    Q_PROPERTY(QColor ink READ ink CONSTANT)

public:
    using QObject::QObject;

    QStringList all() const;
    QString defaultSkinName() const;
    QColor gold() const;
    QColor ink() const;

    // The raw value itself when it names a skin, else `candy`.
    Q_INVOKABLE QString normalized(const QString& raw) const;
    Q_INVOKABLE QString title(const QString& raw, bool english) const;
    Q_INVOKABLE bool isLight(const QString& raw) const;
    Q_INVOKABLE QColor track(const QString& raw, int index) const;
    Q_INVOKABLE QColor rgb(int value) const;
};

// Qt colours of the packed values.
QColor toColor(std::uint32_t value);
QVariantList toColors(const ColorPair& pair);
StudioSkin skinOf(const QString& raw);

}  // namespace quillmar::frame
