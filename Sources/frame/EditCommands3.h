#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QVariantList>

#include <functional>
#include <string>
#include <vector>

#include "frame/FocusRegistry3.h"

namespace quillmar::frame {

// One item of the Edit menu.
struct EditMenuItem3 {
    enum class Role {
        standard,  // the text editor's own Undo/Redo
        target,    // the focused history (graph editor, else project or stage)
        draft,     // the pattern drafts, a second group without shortcuts
    };
    Role role = Role::standard;
    bool forward = false;  // true: Redo
    std::string title;
    std::string shortcut;  // "Ctrl+Z", "Ctrl+Shift+Z" or none
    bool enabled = false;
    int group = 0;
    std::function<void()> perform;  // runs only when enabled
};

// The standard Undo/Redo of the focused text editor (both off without one).
struct StandardEdits3 {
    bool canUndo = false;
    bool canRedo = false;
    std::function<void(bool)> step;
};

// The Undo/Redo items for what has the focus: a text editor keeps the standard items; else the graph
// editor's history, else the project's or stage's, replaces them; a draft group follows with only the
// steps it can take.
std::vector<EditMenuItem3> editMenu(const FocusedValues3& focused, const StandardEdits3& standard, bool english);

// The Edit menu's Undo and Redo of one window, for QML: `items` lists the items in menu order, each a map
// with title, shortcut, enabled, group and role ("standard", "target", "draft"). It rebuilds when the
// focus or a publication changes; a menu about to open calls `refresh()` so its titles are current.
class EditCommands3 : public QObject {
    Q_OBJECT
    Q_PROPERTY(QQuickWindow* window READ window WRITE setWindow NOTIFY windowChanged)
    Q_PROPERTY(bool english READ english WRITE setEnglish NOTIFY englishChanged)
    Q_PROPERTY(QVariantList items READ items NOTIFY itemsChanged)

public:
    explicit EditCommands3(QObject* parent = nullptr);

    QQuickWindow* window() const { return window_; }
    void setWindow(QQuickWindow* window);
    bool english() const { return english_; }
    void setEnglish(bool english);

    QVariantList items() const;
    const std::vector<EditMenuItem3>& entries() const { return entries_; }

    Q_INVOKABLE void refresh();
    // Runs the item at `index` of `items` when it is enabled; false otherwise.
    Q_INVOKABLE bool trigger(int index);
    // The keyboard shortcut: the first group's Undo (false) or Redo (true) as the menu would offer it now.
    Q_INVOKABLE bool shortcut(bool forward);

signals:
    void windowChanged();
    void englishChanged();
    void itemsChanged();

private:
    QPointer<QQuickWindow> window_;
    QPointer<FocusRegistry3> registry_;
    QMetaObject::Connection watch_;
    bool english_ = false;
    std::vector<EditMenuItem3> entries_;
    QVariantList shown_;
};

}  // namespace quillmar::frame
