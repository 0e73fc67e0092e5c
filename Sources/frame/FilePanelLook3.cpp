#include "frame/FilePanelLook3.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLocale>
#include <QPalette>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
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

namespace {

// The shown drawn panel of `dialog`: the popup that owns the shown frame.
QObject* shownPanel(QObject* dialog) {
    for (QQuickItem* panel : panelsOf(dialog))
        if (panel->isVisible())
            if (QObject* popup = panel->parent()) return popup;
    return nullptr;
}

QQuickItem* shownFrame(QObject* dialog) {
    for (QQuickItem* panel : panelsOf(dialog))
        if (panel->isVisible()) return panel;
    return nullptr;
}

QQuickItem* firstOf(QQuickItem* item, const char* type) {
    for (QQuickItem* child : item->childItems()) {
        if (child->inherits(type)) return child;
        if (QQuickItem* found = firstOf(child, type)) return found;
    }
    return nullptr;
}

// Sends the keys typed in an open panel to its location field. A person who types a name expects it to
// land in the field, wherever the panel's own list put the keys as it filled.
class LocationKeys : public QObject {
public:
    LocationKeys(QQuickWindow* window, QQuickItem* field) : QObject(field), window_(window), field_(field) {
        setObjectName(QStringLiteral("filePanel.locationKeys"));
        window->installEventFilter(this);
        connect(field, &QQuickItem::activeFocusChanged, this, [this] {
            if (!field_ || field_->hasActiveFocus() || handed_) return;
            // The list takes the keys once it has read the folder; they come back unless the person moved on.
            QTimer::singleShot(0, this, [this] {
                if (field_ && field_->isVisible() && !handed_ && !field_->hasActiveFocus())
                    field_->forceActiveFocus(Qt::PopupFocusReason);
            });
        });
    }
    ~LocationKeys() override {
        if (window_) window_->removeEventFilter(this);
    }
    // A new showing: the keys start in the field again.
    void restart() {
        handed_ = false;
        if (field_) field_->forceActiveFocus(Qt::PopupFocusReason);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != window_ || !field_ || !field_->isVisible()) return false;
        if (event->type() == QEvent::MouseButtonPress) {
            handed_ = true;
            return false;
        }
        if (event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            handed_ = true;
            return false;
        }
        QQuickItem* focus = window_->activeFocusItem();
        if (focus == field_ || (focus && (focus->inherits("QQuickTextInput") || focus->inherits("QQuickTextEdit"))))
            return false;
        const QString text = key->text();
        const bool typing = !text.isEmpty() && text.at(0).isPrint() &&
                            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (!typing) return false;
        field_->forceActiveFocus(Qt::ShortcutFocusReason);
        QMetaObject::invokeMethod(field_, "insert", Q_ARG(int, field_->property("cursorPosition").toInt()),
                                  Q_ARG(QString, text));
        return true;
    }

private:
    QPointer<QQuickWindow> window_;
    QPointer<QQuickItem> field_;
    bool handed_ = false;
};

}  // namespace

QQuickItem* FilePanelLook3::locationHost(QObject* dialog) const {
    QQuickItem* frame = shownFrame(dialog);
    QQuickItem* bar = frame ? firstOf(frame, "QQuickFolderBreadcrumbBar") : nullptr;
    return bar ? bar->parentItem() : nullptr;
}

QVariantMap FilePanelLook3::locate(const QUrl& folder, const QString& typed, const QStringList& globs) const {
    const QString text = typed.trimmed();
    if (text.isEmpty()) return {{QStringLiteral("kind"), QStringLiteral("none")}};
    QString path;
    if (text.startsWith(QLatin1String("file:"))) {
        const QUrl url(text);
        if (url.isLocalFile()) path = url.toLocalFile();
    } else if (text == QLatin1String("~") || text.startsWith(QLatin1String("~/"))) {
        path = QDir::homePath() + text.mid(1);
    } else {
        // Built as a path, not parsed as a URL: a typed "#" or "?" is part of the name.
        path = QDir(folder.toLocalFile()).filePath(text);
    }
    const QFileInfo info(QDir::cleanPath(path));
    if (path.isEmpty() || !info.exists()) return {{QStringLiteral("kind"), QStringLiteral("missing")}};
    const QUrl file = QUrl::fromLocalFile(info.absoluteFilePath());
    if (info.isDir()) return {{QStringLiteral("kind"), QStringLiteral("folder")}, {QStringLiteral("file"), file}};
    bool taken = info.isFile() && globs.isEmpty();
    for (const QString& glob : globs) {
        const QRegularExpression pattern(QRegularExpression::wildcardToRegularExpression(glob),
                                         QRegularExpression::CaseInsensitiveOption);
        if (info.isFile() && pattern.match(info.fileName()).hasMatch()) taken = true;
    }
    if (!taken) return {{QStringLiteral("kind"), QStringLiteral("refused")}};
    return {{QStringLiteral("kind"), QStringLiteral("file")}, {QStringLiteral("file"), file}};
}

QVariantMap FilePanelLook3::take(QObject* dialog, const QString& typed, bool go) const {
    QObject* popup = shownPanel(dialog);
    if (!popup) return {{QStringLiteral("kind"), QStringLiteral("none")}};
    QStringList globs;
    QString filter;
    if (auto* chosen = popup->property("selectedNameFilter").value<QObject*>()) {
        globs = chosen->property("globs").toStringList();
        filter = chosen->property("name").toString();
    }
    QVariantMap found = locate(popup->property("currentFolder").toUrl(), typed, globs);
    found.insert(QStringLiteral("filter"), filter);
    const QString kind = found.value(QStringLiteral("kind")).toString();
    if (kind == QLatin1String("folder") && go) popup->setProperty("currentFolder", found.value(QStringLiteral("file")));
    // Only a file the person typed or picked may be opened: whatever the list highlighted is let go.
    popup->setProperty("selectedFile", kind == QLatin1String("file") ? found.value(QStringLiteral("file")).toUrl() : QUrl());
    return found;
}

void FilePanelLook3::keepKeys(QObject* dialog, QQuickItem* field) const {
    if (!dialog || !field) return;
    auto* window = qobject_cast<QQuickWindow*>(dialog->property("parentWindow").value<QWindow*>());
    if (!window) return;
    LocationKeys* keys = nullptr;
    for (QObject* child : field->children())
        if (child->objectName() == QLatin1String("filePanel.locationKeys")) keys = dynamic_cast<LocationKeys*>(child);
    if (!keys) keys = new LocationKeys(window, field);
    keys->restart();
}

namespace {

void labels(QQuickItem* item, std::vector<QQuickItem*>& out) {
    for (QQuickItem* child : item->childItems()) {
        if (child->inherits("QQuickLabel")) out.push_back(child);
        labels(child, out);
    }
}

// Qt writes a file's date in the program's locale, English month names and all; each row of the list
// gets it in the studio's language as it is made.
void dateRows(QQuickItem* list) {
    QQuickItem* rows = list ? list->property("contentItem").value<QQuickItem*>() : nullptr;
    if (!rows) return;
    const bool english = StudioLanguage::shared().english();
    const QLocale locale(english ? QLocale::English : QLocale::Chinese, english ? QLocale::UnitedKingdom : QLocale::China);
    for (QQuickItem* row : rows->childItems()) {
        const QVariant modified = row->property("fileModified");
        if (!modified.isValid()) continue;
        // The row's labels: its name, its size and its date, in that order.
        std::vector<QQuickItem*> found;
        labels(row, found);
        if (found.size() != 3) continue;
        found.back()->setProperty("text", locale.toString(modified.toDateTime(), english ? QStringLiteral("d MMM yyyy HH:mm:ss")
                                                                                         : QStringLiteral("yyyy年M月d日 HH:mm:ss")));
    }
}

}  // namespace

void FilePanelLook3::speak(QObject* dialog) const {
    const bool english = this->english();
    for (QQuickItem* panel : panelsOf(dialog)) {
        if (QQuickItem* list = named(panel, QStringLiteral("fileDialogListView"))) {
            if (!list->property("quillmarDates").toBool()) {
                list->setProperty("quillmarDates", true);
                if (auto* rows = list->property("contentItem").value<QQuickItem*>()) {
                    QPointer<QQuickItem> watched(list);
                    // Rows come as the folder is read and as the list scrolls.
                    connect(rows, &QQuickItem::childrenChanged, list, [watched] { dateRows(watched); });
                }
            }
            dateRows(list);
        }
        QQuickItem* name = named(panel, QStringLiteral("fileNameTextField"));
        QQuickItem* grid = name ? name->parentItem() : nullptr;
        if (!grid) continue;
        // Each label names the control that follows it.
        QQuickItem* label = nullptr;
        for (QQuickItem* child : grid->childItems()) {
            if (child->inherits("QQuickLabel")) {
                label = child;
                continue;
            }
            if (label && child == name)
                label->setProperty("text", english ? QStringLiteral("File name") : QStringLiteral("文件名"));
            else if (label && child->inherits("QQuickComboBox"))
                label->setProperty("text", english ? QStringLiteral("Filter") : QStringLiteral("文件类型"));
            label = nullptr;
        }
    }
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
