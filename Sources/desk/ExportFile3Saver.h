#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include "desk/ExportFile3.h"

namespace quillmar::desk {

// What the save dialog needs of an export file: the one name filter its format is offered under, and the
// write itself. The dialog shows nothing of its own beyond the panel and its replace question.
class ExportFile3Saver : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // An `ExportFile3`; anything else counts as the empty file (empty data, format `data`).
    Q_PROPERTY(QVariant item READ item WRITE setItem NOTIFY itemChanged)
    Q_PROPERTY(QString format READ format NOTIFY itemChanged)
    // The panel's one type entry, in the interface language (it follows a switch).
    Q_PROPERTY(QString nameFilter READ nameFilter NOTIFY nameFilterChanged)
    Q_PROPERTY(QString typeName READ typeName NOTIFY itemChanged)

public:
    explicit ExportFile3Saver(QObject* parent = nullptr);

    QVariant item() const { return item_; }
    void setItem(const QVariant& item);
    const ExportFile3& file() const noexcept { return file_; }

    QString format() const;
    QString nameFilter() const;
    QString typeName() const;

    // Where the panel first points: the default name in `folder`, else in the user's documents folder
    // (home without one).
    Q_INVOKABLE QUrl suggested(const QString& filename, const QUrl& folder = {}) const;
    // The folder holding a location.
    Q_INVOKABLE QUrl folderOf(const QUrl& location) const;
    // The location a name chosen in the panel stands for, with the format's extension added when the name
    // ends in none of its type's; empty when there is no name. A file of no one format (`data`) takes the
    // extension of `proposed`, the name the panel offered, when the chosen name has none at all.
    Q_INVOKABLE QUrl completed(const QUrl& location, const QString& proposed = {}) const;
    // Whether something already sits at the chosen location, so the dialog asks before replacing it.
    Q_INVOKABLE bool exists(const QUrl& location) const;
    // Writes the bytes to the chosen location; an empty text on success, else the failure's words.
    Q_INVOKABLE QString save(const QUrl& location) const;

signals:
    void itemChanged();
    void nameFilterChanged();

private:
    QVariant item_;
    ExportFile3 file_;
};

}  // namespace quillmar::desk
