#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace quillmar::routing {
class LoopSession3;
}

namespace quillmar::companion {

// The routing session of one presentation of the studio's routing sheet, over the open project's desk;
// made once the sheet's properties are set, gone with the sheet.
class EmbeddedSession3 : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QObject* desk READ desk WRITE setDesk NOTIFY deskChanged)
    Q_PROPERTY(QObject* session READ session NOTIFY sessionChanged)

public:
    explicit EmbeddedSession3(QObject* parent = nullptr);
    ~EmbeddedSession3() override;

    QObject* desk() const { return desk_.data(); }
    void setDesk(QObject* desk);
    QObject* session() const;

    void classBegin() override {}
    void componentComplete() override;

signals:
    void deskChanged();
    void sessionChanged();

private:
    QPointer<QObject> desk_;
    std::unique_ptr<routing::LoopSession3> session_;
};

}  // namespace quillmar::companion
