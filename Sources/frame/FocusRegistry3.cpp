/*
 * Collects the values that items of one window offer and works out which of them the current focus
 * makes valid. The publish calls end in add(), which stores one entry per item and key, and
 * values() looks them up again through find(), calling target functions only at that moment.
 * EditFocus3 is the QML side: a change to its properties, parent or window withdraws its old entry
 * and publishes a new one. Readers learn of all this through changed(), which carries no data, so
 * they call values() again.
 */
#include "frame/FocusRegistry3.h"

#include <QGuiApplication>

#include <algorithm>

namespace quillmar::frame {

namespace {

bool editsText(const QQuickItem* item) {
    return item && item->flags().testFlag(QQuickItem::ItemAcceptsInputMethod);
}

}  // namespace

FocusRegistry3* FocusRegistry3::of(QQuickWindow* window) {
    if (!window) return nullptr;
    // The registry is created as a child of the window, so its direct children are enough to find
    // the earlier one, and it dies with the window.
    if (auto* existing = window->findChild<FocusRegistry3*>(QString(), Qt::FindDirectChildrenOnly)) return existing;
    return new FocusRegistry3(window);
}

FocusRegistry3::FocusRegistry3(QQuickWindow* window) : QObject(window), window_(window) {
    connect(window, &QQuickWindow::activeFocusItemChanged, this, &FocusRegistry3::changed);
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::focusWindowChanged, this, &FocusRegistry3::changed);
    }
}

void FocusRegistry3::add(Entry entry) {
    QQuickItem* item = entry.item;
    if (!item) return;
    const FocusKey3 key = entry.key;
    // Scope is not compared, so an item that republishes a key as a scene value loses its item
    // value for that key. Entries of destroyed items are swept out on the way.
    std::erase_if(entries_, [&](const Entry& e) { return !e.item || (e.item == item && e.key == key); });
    // Replaces the 0 the callers pass. Republishing takes a new number, so it also makes a scene
    // value the latest again.
    entry.order = ++next_;
    entries_.push_back(std::move(entry));
    // One connection per item, however many keys it publishes or how often; otherwise each
    // republish would add another changed() on destruction.
    if (!watched_.contains(item)) {
        watched_.insert(item);
        connect(item, &QObject::destroyed, this, [this, item] {
            // The address must leave the set, or a later item allocated at the same place would
            // not be watched. The entries' weak pointers are already null when destroyed is
            // emitted, so the entries are found by that.
            watched_.remove(item);
            std::erase_if(entries_, [](const Entry& e) { return !e.item; });
            emit changed();
        });
    }
    emit changed();
}

void FocusRegistry3::publishText(QQuickItem* item, bool editing, Scope scope) {
    add(Entry{item, FocusKey3::nativeText3, scope, 0, editing, {}, {}, {}});
}

void FocusRegistry3::publishTarget(QQuickItem* item, FocusKey3 key, std::function<EditTarget3()> target,
                                   Scope scope) {
    add(Entry{item, key, scope, 0, std::nullopt, std::move(target), {}, {}});
}

void FocusRegistry3::publishAction(QQuickItem* item, FocusKey3 key, std::function<void()> action, Scope scope) {
    add(Entry{item, key, scope, 0, std::nullopt, {}, std::move(action), {}});
}

void FocusRegistry3::publishObject(QQuickItem* item, FocusKey3 key, QObject* object, Scope scope) {
    add(Entry{item, key, scope, 0, std::nullopt, {}, {}, object});
}

void FocusRegistry3::withdraw(QQuickItem* item, FocusKey3 key) {
    const auto before = entries_.size();
    std::erase_if(entries_, [&](const Entry& e) { return !e.item || (e.item == item && e.key == key); });
    if (entries_.size() != before) emit changed();
}

// The result points into entries_ and holds only until the next add or withdraw. Example: a
// focused field publishes nothing but its parent has an item value, so the second step of the walk
// returns it, even if a scene value exists. With no item value, scene entries of order 3 and 7
// give the one with 7.
const FocusRegistry3::Entry* FocusRegistry3::find(FocusKey3 key) const {
    // The nearest item value along the focus chain.
    for (QQuickItem* at = window_ ? window_->activeFocusItem() : nullptr; at; at = at->parentItem()) {
        for (const Entry& e : entries_) {
            if (e.item == at && e.key == key && e.scope == Scope::item) return &e;
        }
    }
    // Else the latest scene value whose item is still in this window.
    const Entry* best = nullptr;
    for (const Entry& e : entries_) {
        if (e.key != key || e.scope != Scope::scene || !e.item || e.item->window() != window_) continue;
        if (!best || e.order > best->order) best = &e;
    }
    return best;
}

QQuickItem* FocusRegistry3::textItem() const {
    QQuickItem* focused = window_ ? window_->activeFocusItem() : nullptr;
    return editsText(focused) ? focused : nullptr;
}

FocusedValues3 FocusRegistry3::values() const {
    FocusedValues3 v;
    if (const Entry* e = find(FocusKey3::nativeText3)) v.nativeText = e->text;
    // Comes after the published value so that a focused editor wins over a published false. With
    // neither, nativeText stays empty rather than false.
    if (textItem()) v.nativeText = true;
    auto target = [&](FocusKey3 key) -> std::optional<EditTarget3> {
        const Entry* e = find(key);
        if (!e || !e->target) return std::nullopt;
        return e->target();
    };
    v.document = target(FocusKey3::musicEdits3);
    v.graph = target(FocusKey3::graphEdits3);
    v.drafts = target(FocusKey3::draftEdits3);
    if (const Entry* e = find(FocusKey3::returnToArrangement3)) v.returnToArrangement = e->action;
    if (const Entry* e = find(FocusKey3::studioMenu3)) v.studioMenu = e->object;
    return v;
}

namespace {

FocusKey3 focusKey(EditFocus3::Key key) {
    switch (key) {
    case EditFocus3::NativeText: return FocusKey3::nativeText3;
    case EditFocus3::MusicEdits: return FocusKey3::musicEdits3;
    case EditFocus3::GraphEdits: return FocusKey3::graphEdits3;
    case EditFocus3::DraftEdits: return FocusKey3::draftEdits3;
    case EditFocus3::StudioMenu: return FocusKey3::studioMenu3;
    }
    return FocusKey3::musicEdits3;
}

}  // namespace

EditFocus3::EditFocus3(QQuickItem* parent) : QQuickItem(parent) { setAcceptedMouseButtons(Qt::NoButton); }

EditFocus3::~EditFocus3() { withdraw(); }

void EditFocus3::setKey(Key key) {
    if (key == key_) return;
    key_ = key;
    publish();
    emit changed();
}

void EditFocus3::setSource(EditSource3* source) {
    if (source == source_) return;
    // Without this the previous source would go on triggering rebuilds after it was replaced.
    disconnect(sourceWatch_);
    source_ = source;
    if (source) {
        sourceWatch_ = connect(source, &EditSource3::editTargetChanged, this, [this] {
            // The entry itself can stay, since its target is made when read; only the readers need
            // telling.
            if (publishedIn_) publishedIn_->invalidate();
        });
    }
    publish();
    emit changed();
}

void EditFocus3::setScene(bool scene) {
    if (scene == scene_) return;
    scene_ = scene;
    publish();
    emit changed();
}

void EditFocus3::setEditing(bool editing) {
    if (editing == editing_) return;
    editing_ = editing;
    publish();
    emit changed();
}

void EditFocus3::setMenu(QObject* menu) {
    if (menu == menu_) return;
    menu_ = menu;
    publish();
    emit changed();
}

void EditFocus3::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    // Either change can alter which item or which registry the value belongs to. With no window or
    // parent left, publish() only withdraws.
    if (change == ItemSceneChange || change == ItemParentHasChanged) publish();
}

void EditFocus3::withdraw() {
    // Uses the remembered item, registry and key because the current ones may have moved on: when
    // setKey() goes from MusicEdits to GraphEdits, key_ is already new while publishedKey_ still
    // names the old entry.
    if (publishedIn_ && publishedOn_) publishedIn_->withdraw(publishedOn_, publishedKey_);
    publishedIn_.clear();
    publishedOn_.clear();
}

void EditFocus3::publish() {
    withdraw();
    QQuickItem* on = parentItem();
    FocusRegistry3* registry = FocusRegistry3::of(window());
    if (!on || !registry) return;
    const FocusKey3 key = focusKey(key_);
    const auto scope = scene_ ? FocusRegistry3::Scope::scene : FocusRegistry3::Scope::item;
    if (key == FocusKey3::nativeText3) {
        // The flag is published even when false, so a near false hides a true from an item further
        // out.
        registry->publishText(on, editing_, scope);
    } else if (key == FocusKey3::studioMenu3) {
        if (!menu_) return;
        registry->publishObject(on, key, menu_, scope);
    } else {
        if (!source_) return;
        // The lambda holds a weak pointer, so a source destroyed later yields a default target
        // instead of a dangling call.
        registry->publishTarget(on, key, [source = source_]() -> EditTarget3 {
            return source ? source->editTarget() : EditTarget3{};
        }, scope);
    }
    // Set only once something was published; after an early return these stay clear and the next
    // withdraw() does nothing.
    publishedIn_ = registry;
    publishedOn_ = on;
    publishedKey_ = key;
}

}  // namespace quillmar::frame
