/*
 * Turns whatever has the focus into a list of Undo and Redo entries and runs them on request. The
 * window's registry supplies the focused histories and text item, `refresh` builds the entries
 * from them through `editMenu`, and QML receives them as maps. Each enabled entry carries its own
 * closure, so running it needs no second look at the focus. Changes of window, language or
 * registry all lead back to `refresh`.
 */
#include "frame/EditCommands3.h"

#include <QVariantMap>

#include "core/Lang.h"

namespace quillmar::frame {

namespace {

constexpr const char* undoKeys = "Ctrl+Z";
constexpr const char* redoKeys = "Ctrl+Shift+Z";

EditMenuItem3 standardItem(bool forward, const StandardEdits3& standard, bool english) {
    EditMenuItem3 item;
    item.role = EditMenuItem3::Role::standard;
    item.forward = forward;
    item.title = forward ? (english ? "Redo" : "重做") : (english ? "Undo" : "撤销");
    item.shortcut = forward ? redoKeys : undoKeys;
    // An empty `step` also disables the item, because calling an empty std::function would throw.
    item.enabled = (forward ? standard.canRedo : standard.canUndo) && standard.step;
    if (item.enabled) item.perform = [step = standard.step, forward] { step(forward); };
    return item;
}

EditMenuItem3 targetItem(const EditTarget3& target, bool forward, EditMenuItem3::Role role, int group) {
    EditMenuItem3 item;
    item.role = role;
    item.forward = forward;
    item.title = forward ? target.redoTitle : target.undoTitle;
    // Drafts get no keys, since the first group already uses both shortcuts.
    if (role == EditMenuItem3::Role::target) item.shortcut = forward ? redoKeys : undoKeys;
    item.enabled = (forward ? target.canRedo : target.canUndo) && target.step;
    item.group = group;
    if (item.enabled) item.perform = [step = target.step, forward] { step(forward); };
    return item;
}

const char* roleName(EditMenuItem3::Role role) {
    switch (role) {
    case EditMenuItem3::Role::standard: return "standard";
    case EditMenuItem3::Role::target: return "target";
    case EditMenuItem3::Role::draft: return "draft";
    }
    return "standard";
}

StandardEdits3 standardOf(QQuickItem* text) {
    StandardEdits3 s;
    if (!text) return s;
    // Read by name, so an item without such a property yields an invalid variant, which counts as
    // false and leaves the entry disabled.
    s.canUndo = text->property("canUndo").toBool();
    s.canRedo = text->property("canRedo").toBool();
    // The guarded pointer turns null if the text item is destroyed while an entry still holds this
    // step, which then does nothing.
    s.step = [item = QPointer<QQuickItem>(text)](bool forward) {
        if (item) QMetaObject::invokeMethod(item, forward ? "redo" : "undo");
    };
    return s;
}

}  // namespace

std::vector<EditMenuItem3> editMenu(const FocusedValues3& focused, const StandardEdits3& standard, bool english) {
    std::vector<EditMenuItem3> items;
    // Returning here also leaves out the draft group while a text editor has the focus.
    if (focused.nativeText.value_or(false)) {
        items.push_back(standardItem(false, standard, english));
        items.push_back(standardItem(true, standard, english));
        return items;
    }
    // A graph history wins by being present, even with nothing to undo; its items then show
    // disabled rather than falling back to the document's.
    const std::optional<EditTarget3>& target = focused.graph ? focused.graph : focused.document;
    if (target) {
        items.push_back(targetItem(*target, false, EditMenuItem3::Role::target, 0));
        items.push_back(targetItem(*target, true, EditMenuItem3::Role::target, 0));
    } else {
        items.push_back(standardItem(false, standard, english));
        items.push_back(standardItem(true, standard, english));
    }
    if (focused.drafts) {
        // Draft steps that can't be taken are left out, so positions shift: with only a draft redo
        // available, it sits at index 2, not 3.
        if (focused.drafts->canUndo) items.push_back(targetItem(*focused.drafts, false, EditMenuItem3::Role::draft, 1));
        if (focused.drafts->canRedo) items.push_back(targetItem(*focused.drafts, true, EditMenuItem3::Role::draft, 1));
    }
    return items;
}

EditCommands3::EditCommands3(QObject* parent) : QObject(parent), english_(Lang::english()) {
    refresh();
}

void EditCommands3::setWindow(QQuickWindow* window) {
    if (window == window_) return;
    // Without this, the previous window's registry would go on triggering rebuilds here.
    disconnect(watch_);
    window_ = window;
    registry_ = FocusRegistry3::of(window);
    if (registry_) watch_ = connect(registry_, &FocusRegistry3::changed, this, &EditCommands3::refresh);
    emit windowChanged();
    refresh();
}

void EditCommands3::setEnglish(bool english) {
    if (english == english_) return;
    english_ = english;
    emit englishChanged();
    refresh();
}

void EditCommands3::refresh() {
    FocusedValues3 focused;
    StandardEdits3 standard;
    if (registry_) {
        focused = registry_->values();
        standard = standardOf(registry_->textItem());
    }
    // Replaced before the comparison below, so the closures are current even when the visible list
    // is unchanged and no signal goes out.
    entries_ = editMenu(focused, standard, english_);
    // Only a change is told: the focus moves with every entry under the pointer of an open menu, and a
    // menu rebuilt on each move loses its highlight and the keys.
    QVariantList now = items();
    if (now == shown_) return;
    shown_ = std::move(now);
    emit itemsChanged();
}

QVariantList EditCommands3::items() const {
    QVariantList list;
    for (const EditMenuItem3& item : entries_) {
        QVariantMap m;
        m.insert("title", QString::fromStdString(item.title));
        m.insert("shortcut", QString::fromStdString(item.shortcut));
        m.insert("enabled", item.enabled);
        m.insert("group", item.group);
        m.insert("forward", item.forward);
        m.insert("role", QString::fromLatin1(roleName(item.role)));
        list.push_back(m);
    }
    return list;
}

bool EditCommands3::trigger(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= entries_.size()) return false;
    // Copied: the step may change the focus or a history, which rebuilds the list.
    const EditMenuItem3 item = entries_[static_cast<std::size_t>(index)];
    if (!item.enabled || !item.perform) return false;
    item.perform();
    // The step may have changed what can be undone or redone, so the entries are rebuilt at once.
    refresh();
    return true;
}

bool EditCommands3::shortcut(bool forward) {
    // Only the registry's signal is connected here, so the list is rebuilt before its enabled
    // states are relied on.
    refresh();
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        // The group test keeps the keys away from drafts: if the first group's item is disabled,
        // the result is false and no draft step runs.
        if (entries_[i].group == 0 && entries_[i].forward == forward) return trigger(static_cast<int>(i));
    }
    return false;
}

}  // namespace quillmar::frame
