#pragma once

// The texts an interface shows, gathered so that a test can flip the language and ask of each whether it
// followed in place: every visible item's own texts, its tooltip and accessibility name and description,
// and every menu's title and entries, open or not.

#include <QByteArray>
#include <QMetaObject>
#include <QMetaProperty>
#include <QObject>
#include <QPointer>
#include <QRegularExpression>
#include <QStringList>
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

// A field of a control's icon ("name", "source"); invalid where the object has no icon.
inline QVariant iconField(QObject* control, const char* field) {
    const QVariant icon = control->property("icon");
    const QMetaObject* meta = icon.isValid() ? icon.metaType().metaObject() : nullptr;
    const int index = meta ? meta->indexOfProperty(field) : -1;
    return index < 0 ? QVariant() : meta->property(index).readOnGadget(icon.constData());
}

// The controls under `root` (menu entries included, open or not) whose icon is looked up in the desktop's
// theme rather than drawn from the program's own symbols: a theme without that name shows nothing.
inline std::vector<QObject*> themedIcons(QObject* root) {
    std::vector<QObject*> out;
    for (QObject* control : root->findChildren<QObject*>())
        if (control->inherits("QQuickAbstractButton") && !iconField(control, "name").toString().isEmpty())
            out.push_back(control);
    return out;
}

// A number written as a machine prints a double: six or more decimals ("0.49199999999999994") or an
// exponent ("1e-05"). People read values in the few decimals their kind of value needs.
inline bool hasRawFloat(const QString& text) {
    static const QRegularExpression raw(QStringLiteral("\\d[.,]\\d{6,}|\\d(?:[.,]\\d+)?e[-+]?\\d+"));
    return raw.match(text).hasMatch();
}

// The number a text ends with ("Meter   4" gives "4"; a fraction's "3/4" gives none), or an empty text.
inline QString trailingNumber(const QString& text) {
    static const QRegularExpression last(QStringLiteral("(?:^|[^\\d.,/])(-?\\d+(?:[.,]\\d+)?)\\s*$"));
    const auto match = last.match(text);
    return match.hasMatch() ? match.captured(1) : QString();
}

// The texts shown by `item` and the items under it, a few levels down.
inline void textsUnder(QQuickItem* item, QStringList& out, int depth = 3) {
    if (!item->isVisible() || depth < 0) return;
    for (const char* property : {"text", "displayText"}) {
        const QVariant value = item->property(property);
        if (value.typeId() == QMetaType::QString && !value.toString().isEmpty()) out << value.toString();
    }
    for (QQuickItem* child : item->childItems()) textsUnder(child, out, depth - 1);
}

// A spin box whose number a label, field or read-out beside it in the same row shows again ("Start at bar
// 1 [1]"): one entry per spin box, "label text | spin box text". Buttons and pickers beside it choose
// values of their own.
inline void numbersTwice(QQuickItem* item, QStringList& out) {
    if (!item->isVisible()) return;
    if (item->inherits("QQuickSpinBox") && item->parentItem()) {
        const QString shown = item->property("displayText").toString();
        for (QQuickItem* sibling : item->parentItem()->childItems()) {
            if (sibling == item || !sibling->isVisible() || sibling->inherits("QQuickAbstractButton") ||
                sibling->inherits("QQuickComboBox"))
                continue;
            QStringList near;
            textsUnder(sibling, near);
            for (const QString& text : near)
                if (!shown.isEmpty() && trailingNumber(text) == shown) out << text + QStringLiteral(" | ") + shown;
        }
    }
    for (QQuickItem* child : item->childItems()) numbersTwice(child, out);
}

// Every visible text under `item` that holds a raw float.
inline void rawFloats(QQuickItem* item, QStringList& out) {
    if (!item->isVisible()) return;
    QStringList own;
    for (const char* property : {"text", "displayText", "title"}) {
        const QVariant value = item->property(property);
        if (value.typeId() == QMetaType::QString && hasRawFloat(value.toString())) own << value.toString();
    }
    out << own;
    for (QQuickItem* child : item->childItems()) rawFloats(child, out);
}

inline std::set<QString> texts(const std::vector<ShownText>& all) {
    std::set<QString> out;
    for (const ShownText& s : all) out.insert(s.text);
    return out;
}

}  // namespace quillmar::testing
