#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "document/EditTarget3.h"

namespace quillmar::frame {

using document::EditTarget3;

// The values a window's menus read from whatever has the focus.
enum class FocusKey3 { nativeText3, musicEdits3, graphEdits3, draftEdits3, returnToArrangement3, studioMenu3 };

// What the focused views of one window offer right now. A target is made when it is read, so a menu
// built now sees the history as it is now.
struct FocusedValues3 {
    std::optional<bool> nativeText;
    std::optional<EditTarget3> document;  // musicEdits3
    std::optional<EditTarget3> graph;     // graphEdits3
    std::optional<EditTarget3> drafts;    // draftEdits3
    std::function<void()> returnToArrangement;
    // studioMenu3: the object behind the studio menu's target; the window shell knows its type.
    QPointer<QObject> studioMenu;
};

// Something that offers an Edit menu target (a history), to publish from QML.
class EditSource3 : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // The target as the history stands now.
    virtual EditTarget3 editTarget() = 0;
signals:
    // The history changed: menus built from it are out of date.
    void editTargetChanged();
};

// One window's focused values. A view publishes a value for a key on one of its items: an item value
// counts while that item or one of its descendants has the active focus (the nearest such item wins);
// a scene value counts whenever its item is in the window (the latest published wins) and gives way to
// an item value. A text editor with the active focus (an item that accepts input-method text) counts as
// `nativeText3` true without publishing anything. Values go when their item is destroyed.
class FocusRegistry3 : public QObject {
    Q_OBJECT

public:
    enum class Scope { item, scene };

    // The registry of `window`, made on first use and owned by the window.
    static FocusRegistry3* of(QQuickWindow* window);

    void publishText(QQuickItem* item, bool editing, Scope scope = Scope::item);
    void publishTarget(QQuickItem* item, FocusKey3 key, std::function<EditTarget3()> target,
                       Scope scope = Scope::item);
    void publishAction(QQuickItem* item, FocusKey3 key, std::function<void()> action, Scope scope = Scope::item);
    void publishObject(QQuickItem* item, FocusKey3 key, QObject* object, Scope scope = Scope::item);
    void withdraw(QQuickItem* item, FocusKey3 key);

    // The values as they stand now (targets made now).
    FocusedValues3 values() const;
    // The text editor that has the active focus, if any.
    QQuickItem* textItem() const;

    // Publishers whose history changed call this so open menus rebuild.
    void invalidate() { emit changed(); }

signals:
    // The focus moved or a publication changed.
    void changed();

private:
    explicit FocusRegistry3(QQuickWindow* window);

    struct Entry {
        QPointer<QQuickItem> item;
        FocusKey3 key;
        Scope scope;
        std::uint64_t order;
        std::optional<bool> text;
        std::function<EditTarget3()> target;
        std::function<void()> action;
        QPointer<QObject> object;
    };

    void add(Entry entry);
    const Entry* find(FocusKey3 key) const;

    QPointer<QQuickWindow> window_;
    std::vector<Entry> entries_;
    QSet<QQuickItem*> watched_;  // compared only, never dereferenced
    std::uint64_t next_ = 0;
};

// Publishes one focused value from QML for the item it sits in (its parent): the target of `source`, or
// for `nativeText` the `editing` flag.
//     EditFocus3 { key: EditFocus3.GraphEdits; source: blueprintHistory; scene: true }
class EditFocus3 : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(Key key READ key WRITE setKey NOTIFY changed)
    Q_PROPERTY(quillmar::frame::EditSource3* source READ source WRITE setSource NOTIFY changed)
    Q_PROPERTY(bool scene READ scene WRITE setScene NOTIFY changed)
    Q_PROPERTY(bool editing READ editing WRITE setEditing NOTIFY changed)
    // For StudioMenu: the object published as the studio menu's target.
    Q_PROPERTY(QObject* menu READ menu WRITE setMenu NOTIFY changed)

public:
    enum Key { NativeText, MusicEdits, GraphEdits, DraftEdits, StudioMenu };
    Q_ENUM(Key)

    explicit EditFocus3(QQuickItem* parent = nullptr);
    ~EditFocus3() override;

    Key key() const { return key_; }
    void setKey(Key key);
    EditSource3* source() const { return source_; }
    void setSource(EditSource3* source);
    bool scene() const { return scene_; }
    void setScene(bool scene);
    bool editing() const { return editing_; }
    void setEditing(bool editing);
    QObject* menu() const { return menu_; }
    void setMenu(QObject* menu);

signals:
    void changed();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void withdraw();
    void publish();

    Key key_ = MusicEdits;
    QPointer<EditSource3> source_;
    QMetaObject::Connection sourceWatch_;
    bool scene_ = false;
    bool editing_ = false;
    QPointer<QObject> menu_;
    QPointer<QQuickItem> publishedOn_;
    QPointer<FocusRegistry3> publishedIn_;
    FocusKey3 publishedKey_ = FocusKey3::musicEdits3;
};

}  // namespace quillmar::frame
