#include "frame/FilePanelLook3.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QPalette>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QVariant>

#include <functional>
#include <utility>
#include <vector>

#include "frame/StudioLanguage.h"
#include "frame/WindowPalette3.h"

namespace quillmar::frame {

FilePanelLook3::FilePanelLook3(QObject* parent) : QObject(parent) {
    connect(&StudioLanguage::shared(), &StudioLanguage::englishChanged, this, &FilePanelLook3::englishChanged);
}

bool FilePanelLook3::english() const { return StudioLanguage::shared().english(); }

QUrl FilePanelLook3::startFolder() const {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = QDir::homePath();
    return QUrl::fromLocalFile(folder);
}

namespace {

// The roles a panel's controls read, by their names on its palette object.
constexpr std::pair<QPalette::ColorRole, const char*> roles[] = {
    {QPalette::Window, "window"},
    {QPalette::WindowText, "windowText"},
    {QPalette::Base, "base"},
    {QPalette::AlternateBase, "alternateBase"},
    {QPalette::Text, "text"},
    {QPalette::Button, "button"},
    {QPalette::ButtonText, "buttonText"},
    {QPalette::BrightText, "brightText"},
    {QPalette::Light, "light"},
    {QPalette::Midlight, "midlight"},
    {QPalette::Mid, "mid"},
    {QPalette::Dark, "dark"},
    {QPalette::Shadow, "shadow"},
    {QPalette::Highlight, "highlight"},
    {QPalette::HighlightedText, "highlightedText"},
    {QPalette::PlaceholderText, "placeholderText"},
    {QPalette::ToolTipBase, "toolTipBase"},
    {QPalette::ToolTipText, "toolTipText"},
    {QPalette::Link, "link"},
    {QPalette::LinkVisited, "linkVisited"}};

}  // namespace

namespace {

bool holds(const QQuickItem* item, const char* type) {
    for (QQuickItem* child : item->childItems())
        if (child->inherits(type) || holds(child, type)) return true;
    return false;
}

// The drawn panels of a window: popups that hold a path bar.
void panels(QQuickItem* item, std::vector<QQuickItem*>& out) {
    for (QQuickItem* child : item->childItems()) {
        if (child->inherits("QQuickPopupItem") && holds(child, "QQuickFolderBreadcrumbBar")) out.push_back(child);
        else panels(child, out);
    }
}

// Qt keeps the drawn panel to itself; it sits in the dialog's window, a native panel does not.
std::vector<QQuickItem*> panelsOf(QObject* dialog) {
    std::vector<QQuickItem*> found;
    if (!dialog) return found;
    if (auto* window = qobject_cast<QQuickWindow*>(dialog->property("parentWindow").value<QWindow*>()))
        panels(window->contentItem(), found);
    return found;
}

QQuickItem* named(QQuickItem* item, const QString& name) {
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = named(child, name)) return found;
    return nullptr;
}

}  // namespace

QQuickItem* FilePanelLook3::nameField(QObject* dialog) const {
    // Only one panel is shown at a time; the window's others wait closed.
    for (QQuickItem* panel : panelsOf(dialog))
        if (panel->isVisible())
            if (QQuickItem* field = named(panel, QStringLiteral("fileNameTextField"))) return field;
    return nullptr;
}

void FilePanelLook3::choose(QObject* dialog, const QUrl& file) const {
    // The drawn panel is the popup that owns the shown frame; the dialog object only forwards to it when
    // it opens.
    for (QQuickItem* panel : panelsOf(dialog))
        if (panel->isVisible())
            if (QObject* popup = panel->parent()) popup->setProperty("selectedFile", file);
}

void FilePanelLook3::follow(QObject* dialog) const {
    if (!dialog) return;
    QQuickItem* holder = nullptr;
    for (QObject* at = dialog->parent(); at && !holder; at = at->parent()) holder = qobject_cast<QQuickItem*>(at);
    if (!holder) return;
    const auto place = [dialog, holder] {
        if (QQuickWindow* window = holder->window()) dialog->setProperty("parentWindow", QVariant::fromValue<QWindow*>(window));
    };
    place();
    connect(holder, &QQuickItem::windowChanged, dialog, place);
}

QUrl FilePanelLook3::fileIn(const QUrl& folder, const QString& name) const {
    if (name.isEmpty()) return {};
    // Built as a local file, not parsed as a URL: a typed "#" or "?" is part of the name.
    return QUrl::fromLocalFile(QDir(folder.toLocalFile()).filePath(name));
}

bool FilePanelLook3::dress(QObject* dialog) const {
    const std::vector<QQuickItem*> found = panelsOf(dialog);
    // Set role by role, so the colours are the panel's own and win over every control's stock ones.
    const QPalette palette = WindowPalette3::controls(true);
    // Every item of the panel gets them, not only its frame: a window that sets its text colours per
    // group would otherwise still reach labels in the panel's footer with its own ink.
    std::function<void(QQuickItem*)> dressAll = [&](QQuickItem* item) {
        if (auto* own = item->property("palette").value<QObject*>()) {
            for (auto [name, group] : {std::pair{"active", QPalette::Active}, std::pair{"inactive", QPalette::Inactive},
                                       std::pair{"disabled", QPalette::Disabled}}) {
                QObject* target = own->property(name).value<QObject*>();
                if (!target) continue;
                for (const auto& [role, key] : roles) target->setProperty(key, palette.color(group, role));
            }
        }
        for (QQuickItem* child : item->childItems()) dressAll(child);
    };
    for (QQuickItem* panel : found) dressAll(panel);
    return !found.empty();
}

}  // namespace quillmar::frame
