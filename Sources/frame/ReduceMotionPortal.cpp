// The desktop's reduce-motion choice and its contrast preference, read from the settings portal when Qt's
// D-Bus module is there.
#include "frame/ReduceMotion3.h"
#include "frame/ReduceTransparency3.h"

#if QUILLMAR_DBUS

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace quillmar::frame {

namespace {

constexpr const char* service = "org.freedesktop.portal.Desktop";
constexpr const char* path = "/org/freedesktop/portal/desktop";
constexpr const char* interface = "org.freedesktop.portal.Settings";
constexpr const char* gnome = "org.gnome.desktop.interface";
constexpr const char* gnomeKey = "enable-animations";
constexpr const char* kde = "org.kde.kdeglobals.KDE";
constexpr const char* kdeKey = "AnimationDurationFactor";
constexpr const char* appearance = "org.freedesktop.appearance";
constexpr const char* contrastKey = "contrast";

// Older portals wrap the value in a second variant.
QVariant unwrap(QVariant value) {
    // Peels at most four layers, so nested input cannot keep the loop running; a plain value
    // leaves on the first pass.
    for (int depth = 0; depth < 4; ++depth) {
        if (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>()) {
            value = qvariant_cast<QDBusVariant>(value).variant();
        } else if (value.userType() == qMetaTypeId<QDBusArgument>()) {
            const QDBusArgument arg = qvariant_cast<QDBusArgument>(value);
            // An argument holding something other than a variant is returned still packed, and the
            // type checks in the callers decide about it.
            if (arg.currentType() != QDBusArgument::VariantType) break;
            QDBusVariant inner;
            arg >> inner;
            value = inner.variant();
        } else {
            break;
        }
    }
    return value;
}

// Combines two independent desktop settings, each unknown until a usable value arrives by reply or
// by change signal.
class PortalMotionSource final : public MotionSource3 {
    Q_OBJECT

public:
    PortalMotionSource() {
        QDBusConnection bus = QDBusConnection::sessionBus();
        // Without a session bus both values stay unset, so reduced() keeps answering none.
        if (!bus.isConnected()) return;
        // Subscribed before the first reads are sent, so a change made while they are under way is
        // still heard.
        bus.connect(service, path, interface, "SettingChanged", this,
                    SLOT(settingChanged(QString, QString, QDBusVariant)));
        ask(bus, gnome, gnomeKey);
        ask(bus, kde, kdeKey);
    }

    std::optional<bool> reduced() const override {
        if (!animations_ && !factor_) return std::nullopt;
        // One known value is enough, and either can ask for reduction: animations on with a factor
        // of 0 gives true, animations on with no factor gives false.
        return (animations_ && !*animations_) || (factor_ && *factor_ == 0);
    }

private slots:
    void settingChanged(const QString& space, const QString& key, const QDBusVariant& value) {
        take(space, key, value.variant());
    }

private:
    void ask(QDBusConnection& bus, const char* space, const char* key) {
        QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, "Read");
        call << QString::fromLatin1(space) << QString::fromLatin1(key);
        // The call returns at once and gives up after 2000 milliseconds. The watcher is a child of
        // this object, so it cannot call back after the source is gone.
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 2000), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this, space = QString::fromLatin1(space), key = QString::fromLatin1(key)](QDBusPendingCallWatcher* w) {
                    const QDBusMessage reply = w->reply();
                    // Deleted later because the watcher is still emitting the signal that runs
                    // this code.
                    w->deleteLater();
                    // An error or a timeout, as on a desktop that lacks this key, leaves the value
                    // unset and emits nothing.
                    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return;
                    take(space, key, reply.arguments().front());
                });
    }

    // Both the first replies and later change signals end here, so they are unwrapped and checked
    // alike.
    void take(const QString& space, const QString& key, const QVariant& raw) {
        const QVariant value = unwrap(raw);
        if (space == QLatin1String(gnome) && key == QLatin1String(gnomeKey)) {
            // A value of the wrong type is ignored and the last good one stays.
            if (value.typeId() != QMetaType::Bool) return;
            animations_ = value.toBool();
        } else if (space == QLatin1String(kde) && key == QLatin1String(kdeKey)) {
            bool ok = false;
            const double factor = value.toDouble(&ok);
            if (!ok) return;
            factor_ = factor;
        } else {
            // The change signal also reports settings of other namespaces and keys, which must not
            // cause a signal here.
            return;
        }
        // Emitted even when the value is the same as before; ReduceMotion3::reload filters out
        // repeats.
        emit changed();
    }

    std::optional<bool> animations_;
    std::optional<double> factor_;
};

// The freedesktop appearance contrast: 0 no preference, 1 higher contrast.
class PortalContrastSource final : public TransparencySource3 {
    Q_OBJECT

public:
    PortalContrastSource() {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) return;
        // As in the motion source, listening starts before the read is sent, and a failed read
        // leaves the preference unknown.
        bus.connect(service, path, interface, "SettingChanged", this,
                    SLOT(settingChanged(QString, QString, QDBusVariant)));
        QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, "Read");
        call << QString::fromLatin1(appearance) << QString::fromLatin1(contrastKey);
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 2000), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
            const QDBusMessage reply = w->reply();
            w->deleteLater();
            if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
                take(reply.arguments().front());
        });
    }

    std::optional<bool> opaque() const override { return opaque_; }

private slots:
    void settingChanged(const QString& space, const QString& key, const QDBusVariant& value) {
        // The key has to be checked here because take() assumes it is given a contrast value.
        if (space == QLatin1String(appearance) && key == QLatin1String(contrastKey)) take(value.variant());
    }

private:
    void take(const QVariant& raw) {
        bool ok = false;
        // Text that is not a number, or a value still packed, fails the conversion and keeps the
        // earlier preference.
        const uint value = unwrap(raw).toUInt(&ok);
        if (!ok) return;
        // Only 1 asks for opaque surfaces; 0 or any other number counts as a known "no", which
        // differs from the unset state.
        opaque_ = value == 1;
        emit changed();
    }

    std::optional<bool> opaque_;
};

}  // namespace

// Returns before the portal has answered, so callers first read none and must listen for
// changed().
std::unique_ptr<MotionSource3> desktopMotionSource() { return std::make_unique<PortalMotionSource>(); }

std::unique_ptr<TransparencySource3> desktopTransparencySource() { return std::make_unique<PortalContrastSource>(); }

}  // namespace quillmar::frame

#include "ReduceMotionPortal.moc"

#else

namespace quillmar::frame {

// Without D-Bus there is no source at all; ReduceMotion3 checks for null and then uses the stored
// setting.
std::unique_ptr<MotionSource3> desktopMotionSource() { return nullptr; }
std::unique_ptr<TransparencySource3> desktopTransparencySource() { return nullptr; }

}  // namespace quillmar::frame

#endif
