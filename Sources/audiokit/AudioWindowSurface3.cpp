/*
 * Writes a skin and the frameless flag to the window that holds the item. This happens on each
 * skin set, on entering a window and on a direct call. Without a window apply returns 0 and writes
 * nothing, so a skin set early takes effect when the item enters one.
 */
#include "audiokit/AudioWindowSurface3.h"

#include <QQuickWindow>

#include "frame/SkinScope.h"
#include "frame/WindowPalette3.h"

namespace quillmar::audiokit {

AudioWindowSurface3::AudioWindowSurface3(QQuickItem* parent) : QQuickItem(parent) {}

QString AudioWindowSurface3::skin() const { return QString::fromUtf8(frame::rawValue(skin_)); }

void AudioWindowSurface3::setSkin(const QString& raw) {
    const frame::StudioSkin next = frame::skinOf(raw);
    const bool changed = next != skin_;
    skin_ = next;
    // Listeners run before apply, so they see the new skin while writes still counts the previous
    // pass.
    if (changed) emit skinChanged();
    apply();
}

int AudioWindowSurface3::apply() {
    QQuickWindow* target = window();
    if (!target) return 0;
    int wrote = 0;
    // Frameless first: a frameless window without its own bar carries no studio label.
    if (!(target->flags() & Qt::FramelessWindowHint)) {
        target->setFlags(target->flags() | Qt::FramelessWindowHint);
        ++wrote;
    }
    wrote += frame::WindowPalette3::apply(skin_, *target);
    writes_ = wrote;
    emit applied();
    return wrote;
}

void AudioWindowSurface3::itemChange(ItemChange change, const ItemChangeData& data) {
    QQuickItem::itemChange(change, data);
    if (change == ItemSceneChange && data.window) apply();
}

}  // namespace quillmar::audiokit
