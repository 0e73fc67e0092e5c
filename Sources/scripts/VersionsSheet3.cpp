/*
 * Lists the desk's stored versions, reads a chosen one from disk, describes how it differs from
 * the open project and hands it to the desk to restore. The desk has to be set first, since the
 * methods that need it do nothing without it. choose() leaves the parsed project in proposal_, and
 * restore() installs that copy without reading the file again. Changes in the desk's version list
 * or storage sizes come back as rowsChanged, on which the bound rows and storage line are read
 * anew.
 */
#include "scripts/VersionsSheet3.h"

#include <QLocale>
#include <QVariantMap>

#include <filesystem>
#include <string>

#include "core/Failure.h"
#include "core/FailureText.h"
#include "core/Files3.h"
#include "core/Lang.h"
#include "document/Vault3.h"
#include "frame/Language.h"
#include "scripts/Production3.h"

namespace quillmar::scripts {

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

std::string translated(const std::string& text) { return Lang::english() ? frame::label(text, true) : text; }

}  // namespace

VersionsSheet3::VersionsSheet3(QObject* parent)
    : QObject(parent),
      note_(q(tr2("选择一个版本，查看相对于当前工程的改动。", "Select a version to compare it with the current project."))) {}

// An object that is not a Desk3 casts to null and so clears the desk. The old desk is disconnected
// before the switch, otherwise its signals would go on refreshing rows that now describe another
// desk.
void VersionsSheet3::setDeskObject(QObject* desk) {
    auto* typed = qobject_cast<desk::Desk3*>(desk);
    if (typed == desk_) return;
    if (desk_) disconnect(desk_, nullptr, this, nullptr);
    desk_ = typed;
    if (desk_) {
        connect(desk_, &desk::Desk3::versionsChanged, this, &VersionsSheet3::rowsChanged);
        connect(desk_, &desk::Desk3::storageChanged, this, &VersionsSheet3::rowsChanged);
    }
    emit deskChanged();
    emit rowsChanged();
}

namespace {

// A version's name as the list shows it: its stamp and short id as stored, and between them the title
// the window would show, so a built-in piece reads in the interface language; a typed title is kept.
QString shownName(const std::string& stem) {
    // The title is what lies between the first and the last separator, so a title that contains
    // the separator itself stays whole. With fewer than two separators the stem is returned
    // unchanged.
    constexpr std::string_view separator = document::Vault3::nameSeparator;
    const std::size_t first = stem.find(separator);
    const std::size_t last = stem.rfind(separator);
    if (first == std::string::npos || last <= first) return QString::fromStdString(stem);
    const std::size_t from = first + separator.size();
    return QString::fromStdString(stem.substr(0, from) + frame::label(stem.substr(from, last - from)) + stem.substr(last));
}

}  // namespace

QString VersionsSheet3::size(std::int64_t bytes) {
    // Qt words a size under a kilobyte in English whatever the locale; the larger units read alike.
    if (!Lang::english() && bytes < 1000) return QStringLiteral("%1 字节").arg(bytes);
    // Two decimals in powers of 1000, so 1500 bytes read as 1.50 kB.
    return QLocale(QLocale::English).formattedDataSize(bytes, 2, QLocale::DataSizeSIFormat);
}

QVariantList VersionsSheet3::rows() const {
    QVariantList list;
    if (!desk_) return list;
    for (const auto& path : desk_->versions()) {
        const std::string file = path.filename().string();
        QVariantMap row;
        row.insert(QStringLiteral("path"), q(path.string()));
        row.insert(QStringLiteral("name"), file == "previous.json" ? q(tr2("上次自动备份", "Previous autosave"))
                                                                    : shownName(path.stem().string()));
        // Sizes are keyed by bare file name, not by path; a version without an entry keeps an
        // empty size.
        const auto found = desk_->storage().find(file);
        row.insert(QStringLiteral("size"), found == desk_->storage().end() ? QString() : size(found->second));
        list.push_back(row);
    }
    return list;
}

QString VersionsSheet3::storageLine() const {
    std::int64_t current = 0, total = 0;
    if (desk_) {
        const auto& storage = desk_->storage();
        if (const auto found = storage.find("current.json"); found != storage.end()) current = found->second;
        // The total takes in current.json too: 2000 bytes there and 3000 in one backup show as
        // 2.00 kB and 5.00 kB.
        for (const auto& [name, bytes] : storage) total += bytes;
    }
    return q(tr2("当前工程 ", "Current project ")) + size(current) + QStringLiteral("  ·  ") +
           q(tr2("含所有备份 ", "Including all backups ")) + size(total);
}

void VersionsSheet3::shown() {
    if (desk_) desk_->updateStorage();
}

void VersionsSheet3::choose(const QString& path) {
    if (!desk_) return;
    // Set before the read, so the row stays selected even when its file fails to load and the note
    // explains why.
    item_ = path;
    try {
        document::Opus version = document::Opus::read(Files3::read(std::filesystem::path(path.toStdString())));
        std::int64_t notes = 0;
        for (const auto& part : *version.parts) notes += static_cast<std::int64_t>(part.notes->size());
        const auto tracks = std::to_string(version.parts->size());
        const std::string summary = Lang::english() ? "Tracks " + tracks + " / Notes " + std::to_string(notes)
                                                    : tracks + " 轨 / " + std::to_string(notes) + " 音符";
        std::string text = translated(version.title) + " · " + summary;
        for (const auto& line : differences(version, desk_->session().current().score, Lang::english()))
            text += "\n" + line;
        // Moved only after the summary and the differences are written, because both still read
        // version; a throw before this point ends in the handler, which drops any earlier proposal
        // so that restore() cannot install it.
        proposal_ = std::move(version);
        note_ = q(text);
    } catch (const std::exception& e) {
        // Errors without words of their own get the shared wording.
        proposal_.reset();
        note_ = q(translated(describeFailure(e, false)));
    }
    emit stateChanged();
}

void VersionsSheet3::snapshot() {
    if (desk_) desk_->save(true, false, false);
}

void VersionsSheet3::restore() {
    if (!desk_ || !proposal_) return;
    desk_->replaceProject(*proposal_);
    close();
}

void VersionsSheet3::close() {
    if (desk_) desk_->setSheet(std::nullopt);
}

}  // namespace quillmar::scripts
