/*
 * Asks Qt's MIME database for a type and turns its name and filter string into a FileType.
 */
#include "platform/filetypes/linux/MimeFileTypes.h"

#include <QMimeDatabase>
#include <QMimeType>
#include <QString>

namespace quillmar::platform {

namespace {

FileType described(const QMimeType& type) {
    return {type.name().toStdString(), type.filterString().toStdString()};
}

}  // namespace

std::optional<FileType> MimeFileTypes::forExtension(std::string_view extension) const {
    if (extension.empty()) return std::nullopt;
    const QMimeDatabase database;
    // The database matches whole file names, so the extension gets a made-up stem: "mid" is looked
    // up as "x.mid". MatchExtension goes by the name alone, so no such file has to exist.
    const QString probe = QStringLiteral("x.") + QString::fromUtf8(extension.data(), qsizetype(extension.size()));
    const QMimeType type = database.mimeTypeForFile(probe, QMimeDatabase::MatchExtension);
    // The database answers generic data for every name it does not know.
    if (!type.isValid() || type.isDefault()) return std::nullopt;
    return described(type);
}

std::optional<FileType> MimeFileTypes::named(std::string_view name) const {
    const QMimeDatabase database;
    const QMimeType type = database.mimeTypeForName(QString::fromUtf8(name.data(), qsizetype(name.size())));
    if (!type.isValid()) return std::nullopt;
    // Unlike forExtension, a lookup by name accepts generic data, with our own filter text.
    if (type.isDefault()) return genericData();
    return described(type);
}

}  // namespace quillmar::platform
