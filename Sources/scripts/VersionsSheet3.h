#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include "desk/Desk3.h"
#include "document/Opus.h"

namespace quillmar::scripts {

// The state behind the versions sheet: the desk's stored versions with their sizes, what restoring the
// chosen one would change, snapshots and the restore. It reads a chosen file itself and writes nothing;
// listing, sizing, storing and replacing are the desk's.
class VersionsSheet3 : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* desk READ deskObject WRITE setDeskObject NOTIFY deskChanged)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
    Q_PROPERTY(QString storageLine READ storageLine NOTIFY rowsChanged)
    Q_PROPERTY(QString item READ item NOTIFY stateChanged)
    Q_PROPERTY(QString note READ note NOTIFY stateChanged)
    Q_PROPERTY(bool proposed READ proposed NOTIFY stateChanged)

public:
    explicit VersionsSheet3(QObject* parent = nullptr);

    QObject* deskObject() const { return desk_; }
    void setDeskObject(QObject* desk);
    void setDesk(desk::Desk3* desk) { setDeskObject(desk); }

    // One map per version, in the desk's order: `path`, `name` and `size` (empty when unknown).
    QVariantList rows() const;
    QString storageLine() const;
    QString item() const { return item_; }
    QString note() const { return note_; }
    bool proposed() const noexcept { return proposal_.has_value(); }

    // A byte count as the platform writes it (SI units).
    static QString size(std::int64_t bytes);

    Q_INVOKABLE void shown();
    Q_INVOKABLE void choose(const QString& path);
    Q_INVOKABLE void snapshot();
    Q_INVOKABLE void restore();
    Q_INVOKABLE void close();

signals:
    void deskChanged();
    void rowsChanged();
    void stateChanged();

private:
    QPointer<desk::Desk3> desk_;
    std::optional<document::Opus> proposal_;
    QString item_;
    QString note_;
};

}  // namespace quillmar::scripts
