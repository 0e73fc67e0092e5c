/*
 * Backs the save dialog with one export item, held both as the raw QVariant and as the file taken
 * out of it. Names, filter and extension are all worked out from that file's format on demand, so
 * nothing derived is cached. The location helpers only turn one URL into another or query the
 * disk, and `save` is the one call that writes.
 */
#include "desk/ExportFile3Saver.h"

#include <filesystem>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "core/FailureText.h"
#include "core/Lang.h"
#include "frame/StudioLanguage.h"

namespace quillmar::desk {

ExportFile3Saver::ExportFile3Saver(QObject* parent) : QObject(parent) {
    // The filter text depends on the interface language as well as on the item, so a language
    // switch has to announce it too. With `this` as the context object, the connection ends when
    // the saver is destroyed.
    connect(&frame::StudioLanguage::shared(), &frame::StudioLanguage::englishChanged, this,
            &ExportFile3Saver::nameFilterChanged);
}

void ExportFile3Saver::setItem(const QVariant& item) {
    item_ = item;
    // Both members change before either signal goes out, so a handler that reads back sees the new
    // item and its format together.
    file_ = item.canConvert<ExportFile3>() ? item.value<ExportFile3>() : ExportFile3{};
    emit itemChanged();
    emit nameFilterChanged();
}

QString ExportFile3Saver::format() const {
    const std::string_view name = raw(file_.format);
    return QString::fromUtf8(name.data(), qsizetype(name.size()));
}

QString ExportFile3Saver::nameFilter() const {
    return QString::fromStdString(desk::nameFilter(file_.format, frame::StudioLanguage::shared().english()));
}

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
    // Documents may have no path or a path not yet created, and both end at the home folder.
    if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::homePath();
    return QUrl::fromLocalFile(QDir(folder).filePath(filename));
}

QUrl ExportFile3Saver::folderOf(const QUrl& location) const {
    return QUrl::fromLocalFile(QFileInfo(location.toLocalFile()).absolutePath());
}

QUrl ExportFile3Saver::completed(const QUrl& location, const QString& proposed) const {
    if (!location.isLocalFile()) return {};
    const QFileInfo chosen(location.toLocalFile());
    const QString name = chosen.fileName();
    if (name.isEmpty()) return {};
    const std::string_view own = extension(file_.format);
    if (own.empty()) {
        const QString offered = QFileInfo(proposed).suffix();
        // With `take.bin` proposed, a chosen `demo` becomes `demo.bin`, while `demo.txt` is left
        // alone.
        if (offered.isEmpty() || !chosen.suffix().isEmpty()) return location;
        return QUrl::fromLocalFile(chosen.filePath() + QLatin1Char('.') + offered);
    }
    // Any spelling the panel's pattern list offers counts ("*.mid *.midi"), in any case.
    const QString patterns = nameFilter().section(QLatin1Char('('), -1).chopped(1);
    // The patterns are the text after the last bracket of the filter, less its closing one.
    // `mid(1)` drops the star, so `*.midi` accepts `Take.MIDI` as it stands, while `take.wav`
    // matches neither MIDI pattern and becomes `take.wav.mid`.
    for (const QString& pattern : patterns.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (pattern.startsWith(QLatin1String("*.")) && name.endsWith(pattern.mid(1), Qt::CaseInsensitive)) return location;
    return QUrl::fromLocalFile(chosen.filePath() + QLatin1Char('.') + QString::fromUtf8(own.data(), qsizetype(own.size())));
}

bool ExportFile3Saver::exists(const QUrl& location) const {
    // The error code overload keeps a failed lookup from throwing, and such a lookup answers
    // false.
    std::error_code failed;
    return std::filesystem::exists(pathOf(location), failed);
}

QString ExportFile3Saver::save(const QUrl& location) const {
    try {
        saveExportFile3(pathOf(location), file_);
        return {};
    } catch (...) {
        // Any exception from the write becomes text here, so the dialog has only a string to test.
        return QString::fromStdString(describeFailure(std::current_exception(), Lang::english()));
    }
}

}  // namespace quillmar::desk
