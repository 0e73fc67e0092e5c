#pragma once

#include <QImage>
#include <QObject>
#include <QQmlEngine>
#include <QQuickImageProvider>

// Application icons for QML. An `AudioAppIcon3` looks its `app` up once per change, synchronously on the
// main thread, through the platform's icon lookup, and then offers the picture it found as
// "image://appicon/<percent-encoded id>?<its key>" (empty when there is none), so drawing never looks up
// again.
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

class AudioAppIcon3 : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString app READ app WRITE setApp NOTIFY changed)
    Q_PROPERTY(QString source READ source NOTIFY changed)
    Q_PROPERTY(bool found READ found NOTIFY changed)

public:
    explicit AudioAppIcon3(QObject* parent = nullptr);
    ~AudioAppIcon3() override;

    QString app() const { return app_; }
    void setApp(const QString& app);
    QString source() const { return source_; }
    bool found() const { return !image_.isNull(); }

    // The picture of the icon of that key; null when it has none.
    static QImage picture(quint64 key);

    void classBegin() override;
    void componentComplete() override;

signals:
    void changed();

private:
    void lookup();

    QString app_;
    QString source_;
    QImage image_;
    quint64 key_;
    quint64 serial_ = 0;
    bool complete_ = true;
};

}  // namespace quillmar::audiokit
