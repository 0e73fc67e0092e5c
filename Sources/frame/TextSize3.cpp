/*
 * Keeps one text-scaling factor for the interface and tells QML when it changes. A
 * TextScaleSource3 reports the desktop's raw value, TextSize3 cleans it and stores it, and each
 * TextSizeView passes the shared object's value and signal on to QML. With D-Bus built in, the
 * source is the settings portal, whose answer comes later, so the factor is 1 at first. The shared
 * objects belong to the main thread.
 */
#include "frame/TextSize3.h"

#include <cmath>

#if QUILLMAR_DBUS
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#endif

namespace quillmar::frame {

#if QUILLMAR_DBUS
namespace {

constexpr const char* service = "org.freedesktop.portal.Desktop";
constexpr const char* path = "/org/freedesktop/portal/desktop";
constexpr const char* interface = "org.freedesktop.portal.Settings";
constexpr const char* space = "org.gnome.desktop.interface";
constexpr const char* key = "text-scaling-factor";

class PortalTextScaleSource final : public TextScaleSource3 {
    Q_OBJECT

public:
    PortalTextScaleSource() {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) return;
        // Subscribing before the read means that a change made while the reply is on its way is
        // still heard.
        bus.connect(service, path, interface, "SettingChanged", this,
                    SLOT(settingChanged(QString, QString, QDBusVariant)));
        QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, "Read");
        call << QString::fromLatin1(space) << QString::fromLatin1(key);
        // The call waits at most 2000 ms and never blocks the interface. As a child of this source
        // the watcher is deleted with it, so the reply handler cannot run on a dead object.
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 2000), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
            const QDBusMessage reply = w->reply();
            w->deleteLater();
            if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
                take(reply.arguments().front());
        });
    }

    std::optional<double> factor() const override { return factor_; }

private slots:
    void settingChanged(const QString& where, const QString& name, const QDBusVariant& value) {
        // The portal sends this signal for other settings too, so both the namespace and the key
        // must match.
        if (where == QLatin1String(space) && name == QLatin1String(key)) take(value.variant());
    }

private:
    // Unwraps the value to a number and announces it. A 1.25 wrapped twice takes two turns of the
    // loop; the limit of 4 bounds the work on odd input. Something that is no number leaves the
    // previous factor in place, silently.
    void take(QVariant value) {
        // Older portals wrap the value in a second variant.
        for (int depth = 0; depth < 4 && value.userType() == qMetaTypeId<QDBusVariant>(); ++depth)
            value = qvariant_cast<QDBusVariant>(value).variant();
        if (value.userType() == qMetaTypeId<QDBusArgument>()) {
            const QDBusArgument arg = qvariant_cast<QDBusArgument>(value);
            if (arg.currentType() == QDBusArgument::VariantType) {
                QDBusVariant inner;
                arg >> inner;
                value = inner.variant();
            }
        }
        bool ok = false;
        const double read = value.toDouble(&ok);
        if (!ok) return;
        factor_ = read;
        emit changed();
    }

    std::optional<double> factor_;
};

}  // namespace

std::unique_ptr<TextScaleSource3> desktopTextScaleSource() { return std::make_unique<PortalTextScaleSource>(); }
#else
std::unique_ptr<TextScaleSource3> desktopTextScaleSource() { return nullptr; }
#endif

TextSize3::TextSize3(std::unique_ptr<TextScaleSource3> desktop, QObject* parent) : QObject(parent) {
    setSource(std::move(desktop));
}

TextSize3& TextSize3::shared() {
    // Allocated once and never deleted, so views can still refer to it while the program shuts
    // down.
    static TextSize3* const instance = new TextSize3(desktopTextScaleSource());
    return *instance;
}

void TextSize3::setSource(std::unique_ptr<TextScaleSource3> source) {
    // Replacing the pointer destroys the old source and its connection with it. The reload that
    // follows picks up the new source's value, or 1 when there is none.
    desktop_ = std::move(source);
    if (desktop_) connect(desktop_.get(), &TextScaleSource3::changed, this, &TextSize3::reload);
    reload();
}

void TextSize3::reload() {
    const std::optional<double> read = desktop_ ? desktop_->factor() : std::nullopt;
    // A factor that is no positive number is as unreadable as none.
    const double now = read && std::isfinite(*read) && *read > 0 ? *read : 1.0;
    // Sources may announce an unchanged value; stopping here spares QML the needless updates.
    if (now == factor_) return;
    factor_ = now;
    emit changed();
}

TextSizeView::TextSizeView(QObject* parent) : QObject(parent) {
    connect(&TextSize3::shared(), &TextSize3::changed, this, &TextSizeView::changed);
}

}  // namespace quillmar::frame

#if QUILLMAR_DBUS
#include "TextSize3.moc"
#endif
