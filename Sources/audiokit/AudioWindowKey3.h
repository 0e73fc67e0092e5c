#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>

#include <optional>

// The kit's two inherited flags, read on any item as `AudioWindowKey3.audioWindow3` (true inside the
// stand-alone audio window, false by default) and `AudioWindowKey3.enabled` (false when the item or any
// ancestor clears it). Setting either on an item sets it for its subtree; popups inherit from the item
// they open on. The kit keeps Qt's own `enabled` on so that disabled controls still see hover and keys.
namespace quillmar::audiokit {

class AudioWindowAttached3 : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool audioWindow3 READ audioWindow3 WRITE setAudioWindow3 RESET resetAudioWindow3 NOTIFY audioWindow3Changed)
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled RESET resetEnabled NOTIFY enabledChanged)

public:
    explicit AudioWindowAttached3(QObject* owner);

    bool audioWindow3() const { return window_; }
    void setAudioWindow3(bool on);
    void resetAudioWindow3();
    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    void resetEnabled();

signals:
    void audioWindow3Changed();
    void enabledChanged();

private slots:
    void reattach();
    void resolve();

private:
    QObject* owner_;
    QPointer<AudioWindowAttached3> above_;
    QMetaObject::Connection aboveWindow_, aboveEnabled_;
    QList<QMetaObject::Connection> moves_;
    std::optional<bool> ownWindow_;
    bool ownEnabled_ = true;
    bool window_ = false;
    bool enabled_ = true;
};

class AudioWindowKey3 : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("AudioWindowKey3 is only an attached property")
    QML_ATTACHED(AudioWindowAttached3)

public:
    static AudioWindowAttached3* qmlAttachedProperties(QObject* object);
    static AudioWindowAttached3* of(QObject* object);
};

}  // namespace quillmar::audiokit
