/*
 * Stores the state the window shows and emits a change signal only when a value differs from the
 * stored one. Each setter stores first and emits afterwards, so a slot that reads back sees the
 * new value.
 */
#include "desk/DeskPresentation3.h"

namespace quillmar::desk {

void DeskPresentation3::setTab(int tab) {
    if (tab == tab_) return;
    tab_ = tab;
    emit tabChanged();
}

void DeskPresentation3::setSheet(std::optional<Sheet3> sheet) {
    if (sheet == sheet_) return;
    sheet_ = sheet;
    emit sheetChanged();
}

QString DeskPresentation3::sheetValue() const {
    if (!sheet_) return {};
    const std::string_view id = raw(*sheet_);
    return QString::fromUtf8(id.data(), static_cast<qsizetype>(id.size()));
}

void DeskPresentation3::setSheetValue(const QString& identifier) {
    setSheet(parseSheet3(identifier.toStdString()));
}

void DeskPresentation3::setProgress(std::optional<double> progress) {
    if (progress == progress_) return;
    progress_ = progress;
    emit progressChanged();
    // Going from 0.2 to 0.3 emits progressChanged alone; going from none to 0.0 also emits
    // renderingChanged.
    const bool rendering = progress_.has_value();
    if (rendering != rendering_) {
        rendering_ = rendering;
        emit renderingChanged();
    }
}

QVariant DeskPresentation3::progressValue() const { return progress_ ? QVariant(*progress_) : QVariant(); }

}  // namespace quillmar::desk
