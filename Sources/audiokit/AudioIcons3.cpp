#include "audiokit/AudioIcons3.h"

#include <QIcon>
#include <QUrl>

#include "platform/appicons/AppIcons.h"

namespace quillmar::audiokit {

QImage appIconImage(const QString& id, QSize size) {
    if (!size.isValid() || size.isEmpty()) size = QSize(128, 128);
    const std::optional<platform::AppIcon> icon = platform::appIcons().lookup(id.toStdString());
    if (!icon) return {};
    QImage image;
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

QImage AppIconProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize) {
    const QImage image = appIconImage(QUrl::fromPercentEncoding(id.toUtf8()), requestedSize);
    if (size) *size = image.size();
    return image;
}

void installAppIconProvider(QQmlEngine* engine) {
    if (engine && !engine->imageProvider(QStringLiteral("appicon")))
        engine->addImageProvider(QStringLiteral("appicon"), new AppIconProvider);
}

AudioIcons3* AudioIcons3::create(QQmlEngine* engine, QJSEngine*) {
    installAppIconProvider(engine);
    return new AudioIcons3;
}

QString AudioIcons3::source(const QString& app) const {
    if (app.isEmpty()) return {};
    return QStringLiteral("image://appicon/") + QString::fromUtf8(QUrl::toPercentEncoding(app));
}

}  // namespace quillmar::audiokit
