#pragma once

// The texts an interface shows, gathered so that a test can flip the language and ask of each whether it
// followed in place: every visible item's own texts, its tooltip and accessibility name and description,
// and every menu's title and entries, open or not.

#include <QByteArray>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QVariant>

#include <set>
#include <vector>

namespace quillmar::testing {

// Chinese (or another East Asian script) anywhere in the text: the ideographs, CJK punctuation and
// compatibility forms, full-width forms, and anything outside the basic plane.
inline bool hasCjk(const QString& text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0x2E80 && u <= 0x9FFF) || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFE30 && u <= 0xFE4F) ||
            (u >= 0xFF00 && u <= 0xFFEF) || c.isSurrogate())
            return true;
    }
    return false;
}

// One text the interface shows: the object that holds it and the property it is read from.
struct ShownText {
    QPointer<QObject> holder;
    const char* property;
    QString text;

    QString now() const { return holder ? holder->property(property).toString() : QString(); }
};

inline void addText(std::vector<ShownText>& out, QObject* holder, const char* property) {
    const QVariant value = holder->property(property);
    if (value.typeId() != QMetaType::QString) return;
    const QString text = value.toString();
    if (!text.isEmpty()) out.push_back({holder, property, text});
}

// Every visible item's text, title and detail, its tooltip and its accessibility name and description.
inline void walkItems(QQuickItem* item, std::vector<ShownText>& out) {
    if (!item->isVisible()) return;
    for (const char* property : {"text", "title", "detail"}) addText(out, item, property);
    for (QObject* attached : item->children()) {
        const QByteArray kind = attached->metaObject()->className();
        if (kind.contains("ToolTipAttached")) addText(out, attached, "text");
        if (kind.contains("AccessibleAttached")) {
            addText(out, attached, "name");
            addText(out, attached, "description");
        }
    }
    for (QQuickItem* child : item->childItems()) walkItems(child, out);
}

// The titles of the menus under `root` and every entry of them, open or not.
inline void walkMenus(QObject* root, std::vector<ShownText>& out) {
    for (QObject* menu : root->findChildren<QObject*>()) {
        if (!menu->inherits("QQuickMenu")) continue;
        addText(out, menu, "title");
        // A menu draws its entries as it opens; a closed one is drawn here.
        if (menu->property("stale").toBool()) QMetaObject::invokeMethod(menu, "rebuild");
        const int count = menu->property("count").toInt();
        for (int i = 0; i < count; ++i) {
            QQuickItem* entry = nullptr;
            QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, i));
            if (entry) addText(out, entry, "text");
        }
    }
}

inline std::set<QString> texts(const std::vector<ShownText>& all) {
    std::set<QString> out;
    for (const ShownText& s : all) out.insert(s.text);
    return out;
}

}  // namespace quillmar::testing
