#pragma once

#include <QImage>
#include <QObject>
#include <QQmlEngine>
#include <QQuickImageProvider>

// Application icons for QML: "image://appicon/<percent-encoded id>" looks the id up once per request,
// on the main thread, through the platform's icon lookup. No icon gives a null image (the image's status
// is then Error, and glyphs keep their symbol face).
namespace quillmar::audiokit {

// The icon of an application, drawn at `size`; null when there is none.
QImage appIconImage(const QString& id, QSize size);

class AppIconProvider : public QQuickImageProvider {
public:
    AppIconProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};

// Adds the "appicon" provider to an engine that lacks it.
void installAppIconProvider(QQmlEngine* engine);

class AudioIcons3 : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // Made by QML, which installs the provider in the engine first.
    static AudioIcons3* create(QQmlEngine* engine, QJSEngine*);
    // The image source of an application's icon; empty for an empty id.
    Q_INVOKABLE QString source(const QString& app) const;

private:
    AudioIcons3() = default;
};

}  // namespace quillmar::audiokit
