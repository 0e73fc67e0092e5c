/*
 * Finds application pictures and serves them to QML by key. An icon object registers itself in
 * live(), keeps the picture from its last lookup and publishes a URL carrying its key. When QML
 * loads that URL, requestImage() takes the key out, fetches the stored picture through picture()
 * and scales it if asked, without another lookup.
 */
#include "audiokit/AudioIcons3.h"

#include <QIcon>
#include <QHash>
#include <QUrl>

#include "platform/appicons/AppIcons.h"

namespace quillmar::audiokit {

QImage appIconImage(const QString& id, QSize size) {
    if (!size.isValid() || size.isEmpty()) size = QSize(128, 128);
    const std::optional<platform::AppIcon> icon = platform::appIcons().lookup(id.toStdString());
    if (!icon) return {};
    QImage image;
    // A theme name takes precedence: the bytes are read only when that name is empty.
    if (!icon->theme.empty()) {
        const QIcon themed = QIcon::fromTheme(QString::fromStdString(icon->theme));
        if (!themed.isNull()) image = themed.pixmap(size).toImage();
    } else if (!icon->bytes.empty()) {
        image = QImage::fromData(reinterpret_cast<const uchar*>(icon->bytes.data()), static_cast<int>(icon->bytes.size()));
    }
    if (image.isNull()) return {};
    if (image.size() != size) image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

// "<id>?<key>.<serial>": the picture the icon of that key found, scaled to the size asked for.
QImage AppIconProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize) {
    // For "player?7.2" the tail is "7.2" and the key 7. Text that is no number converts to 0,
    // which no icon has because keys start at 1.
    const QString tail = id.section(QLatin1Char('?'), 1);
    QImage image = AudioAppIcon3::picture(tail.section(QLatin1Char('.'), 0, 0).toULongLong());
    if (!image.isNull() && requestedSize.isValid() && !requestedSize.isEmpty() && image.size() != requestedSize)
        image = image.scaled(requestedSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (size) *size = image.size();
    return image;
}

// The engine takes ownership of the provider. A null engine, as qmlEngine() gives for an object
// created outside QML, is skipped.
void installAppIconProvider(QQmlEngine* engine) {
    if (engine && !engine->imageProvider(QStringLiteral("appicon")))
        engine->addImageProvider(QStringLiteral("appicon"), new AppIconProvider);
}

namespace {

// Holds plain pointers without owning them. The destructor removes its entry, so a key from an old
// URL finds nothing instead of a destroyed icon.
QHash<quint64, AudioAppIcon3*>& live() {
    static QHash<quint64, AudioAppIcon3*> all;
    return all;
}

quint64 nextKey = 1;

}  // namespace

AudioAppIcon3::AudioAppIcon3(QObject* parent) : QObject(parent), key_(nextKey++) {
    live().insert(key_, this);
    if (QQmlEngine* engine = qmlEngine(this)) installAppIconProvider(engine);
}

AudioAppIcon3::~AudioAppIcon3() { live().remove(key_); }

// QML calls this before it assigns properties, which holds setApp() back until componentComplete()
// does one lookup. An icon made in C++ keeps the initial true and looks up at once.
void AudioAppIcon3::classBegin() { complete_ = false; }

void AudioAppIcon3::componentComplete() {
    complete_ = true;
    installAppIconProvider(qmlEngine(this));
    lookup();
}

void AudioAppIcon3::setApp(const QString& app) {
    if (app == app_) return;
    app_ = app;
    if (complete_) lookup();
}

void AudioAppIcon3::lookup() {
    image_ = app_.isEmpty() ? QImage() : appIconImage(app_, QSize(128, 128));
    // The serial makes the URL differ after each lookup, even when an earlier app is set again, so
    // QML does not reuse a cached picture. requestImage() ignores it.
    ++serial_;
    source_ = image_.isNull() ? QString()
                              : QStringLiteral("image://appicon/%1?%2.%3")
                                    .arg(QString::fromUtf8(QUrl::toPercentEncoding(app_)))
                                    .arg(key_)
                                    .arg(serial_);
    emit changed();
}

QImage AudioAppIcon3::picture(quint64 key) {
    AudioAppIcon3* icon = live().value(key);
    return icon ? icon->image_ : QImage();
}

}  // namespace quillmar::audiokit
