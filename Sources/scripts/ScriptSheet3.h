#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include "core/Uuid.h"
#include "desk/Desk3.h"
#include "document/Opus.h"

namespace quillmar::scripts {

// The state behind the edit-script sheet: a production script previewed on a copy of the open project,
// its differences in words, and the result installed as one edit only while the project is the one the
// preview started from. Lives on the main thread; the script runs on a worker.
class ScriptSheet3 : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* desk READ deskObject WRITE setDeskObject NOTIFY deskChanged)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY codeChanged)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
    Q_PROPERTY(bool proposed READ proposed NOTIFY stateChanged)

public:
    explicit ScriptSheet3(QObject* parent = nullptr);

    // The example script and the introduction, in the language of the moment.
    static QString exampleCode();
    static QString introduction();

    QObject* deskObject() const { return desk_; }
    void setDeskObject(QObject* desk);
    void setDesk(desk::Desk3* desk) { setDeskObject(desk); }

    QString code() const { return code_; }
    // An edit after the first show drops the proposal: what was previewed is no longer what would run.
    void setCode(const QString& code);
    QString message() const { return message_; }
    bool busy() const noexcept { return busy_; }
    bool proposed() const noexcept { return proposal_.has_value(); }
    const std::optional<Uuid>& from() const noexcept { return from_; }

    Q_INVOKABLE void preview();
    Q_INVOKABLE void apply();
    Q_INVOKABLE void close();

signals:
    void deskChanged();
    void codeChanged();
    void messageChanged();
    void stateChanged();

private:
    void setMessage(QString message);
    void finished(std::optional<document::Opus> result, const document::Opus& earlier, std::string error);

    QPointer<desk::Desk3> desk_;
    QString code_;
    std::optional<document::Opus> proposal_;
    std::optional<Uuid> from_;
    QString message_;
    bool busy_ = false;
};

}  // namespace quillmar::scripts
