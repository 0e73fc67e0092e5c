#include "desk/ExportFile3Saver.h"

#include <filesystem>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "core/FailureText.h"
#include "core/Lang.h"

namespace quillmar::desk {

ExportFile3Saver::ExportFile3Saver(QObject* parent) : QObject(parent) {}

void ExportFile3Saver::setItem(const QVariant& item) {
    item_ = item;
    file_ = item.canConvert<ExportFile3>() ? item.value<ExportFile3>() : ExportFile3{};
    emit itemChanged();
}

QString ExportFile3Saver::format() const {
    const std::string_view name = raw(file_.format);
    return QString::fromUtf8(name.data(), qsizetype(name.size()));
}

QString ExportFile3Saver::nameFilter() const { return QString::fromStdString(type(file_.format).filter); }

QString ExportFile3Saver::typeName() const { return QString::fromStdString(type(file_.format).name); }

namespace {

std::filesystem::path pathOf(const QUrl& location) {
    // The panel hands back local files only; any other location names no file and fails to write.
    if (!location.isLocalFile()) return {};
    return std::filesystem::path(location.toLocalFile().toStdString());
}

}  // namespace

QUrl ExportFile3Saver::suggested(const QString& filename, const QUrl& chosen) const {
    // A folder that is gone (or was never made, like a fresh account's documents) would leave the panel
    // listing wherever the program started; the next choice down is used instead.
    if (chosen.isLocalFile() && QFileInfo(chosen.toLocalFile()).isDir())
        return QUrl::fromLocalFile(QDir(chosen.toLocalFile()).filePath(filename));
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::homePath();
    return QUrl::fromLocalFile(QDir(folder).filePath(filename));
}

QUrl ExportFile3Saver::folderOf(const QUrl& location) const {
    return QUrl::fromLocalFile(QFileInfo(location.toLocalFile()).absolutePath());
}

bool ExportFile3Saver::exists(const QUrl& location) const {
    std::error_code failed;
    return std::filesystem::exists(pathOf(location), failed);
}

QString ExportFile3Saver::save(const QUrl& location) const {
    try {
        saveExportFile3(pathOf(location), file_);
        return {};
    } catch (...) {
        return QString::fromStdString(describeFailure(std::current_exception(), Lang::english()));
    }
}

}  // namespace quillmar::desk
