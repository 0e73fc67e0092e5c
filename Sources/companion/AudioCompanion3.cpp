/*
 * Runs the audio companion as an application: it owns the session, the termination guard, the QML
 * engine, the main window and, where a tray exists, its icon, menu and a quick panel made on first
 * use. start() builds the parts in a fixed order and shows the window last. A lifetime object
 * turns the window's visibility into session calls, so hiding it closes the session's window and
 * showing it again reveals it. Busy, language and skin changes go out as signals, and quit
 * requests pass through the guard whether they come from the tray or from closing the window
 * without one.
 */
#include "companion/AudioCompanion3.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QtDebug>

#include <algorithm>

#include "companion/CompanionMenus3.h"
#include "frame/AudioTermination3.h"
#include "frame/PreferenceHistory3.h"
#include "frame/SceneRenderer3.h"
#include "frame/StudioLanguage.h"
#include "frame/StudioSkin.h"
#include "frame/StudioTypes.h"
#include "frame/Symbols.h"
#include "frame/WindowShell3.h"
#include "platform/audio/Audio.h"
#include "platform/audio/VirtualDevices.h"
#include "platform/defaults/Defaults.h"
#include "routing/LoopSession3.h"

namespace quillmar::companion {

namespace {
QString text(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
}  // namespace

// Centres the panel on the tray icon, on the side facing the middle of the screen, then keeps it
// inside the screen. For a 1280 by 800 screen at the origin, a 300 by 400 panel and a 24 by 24
// icon at (1200, 0), centring gives x = 1200 + 12 - 150 = 1062, which is clamped to 980. The icon
// is in the top half, so y is 24 plus the margin.
QPoint companionMenus::panelPlace(const QRect& icon, const QRect& screen, const QSize& panel) {
    const int right = screen.x() + screen.width() - panel.width() - panelMargin;
    // Without a usable icon rectangle the panel goes to the top right corner, but not past the
    // screen's left edge.
    if (!icon.isValid() || icon.isEmpty()) return {std::max(screen.x(), right), screen.y() + panelMargin};
    int x = icon.x() + icon.width() / 2 - panel.width() / 2;
    // `right` already has the margin taken off, so adding it back lets the panel touch the
    // screen's edge. The inner max keeps the upper bound from falling below the lower one, which
    // std::clamp requires, when the panel is wider than the screen.
    x = std::clamp(x, screen.x(), std::max(screen.x(), right + panelMargin));
    const bool top = icon.y() + icon.height() / 2 < screen.y() + screen.height() / 2;
    // QRect::bottom() is the last row inside the rectangle, so the 1 steps to the first row below
    // the icon.
    int y = top ? icon.bottom() + 1 + panelMargin : icon.top() - panel.height() - panelMargin;
    y = std::clamp(y, screen.y(), std::max(screen.y(), screen.y() + screen.height() - panel.height()));
    return {x, y};
}

// ---- The window's lifetime ----

AudioWindowLifetime3::AudioWindowLifetime3(QQuickWindow* window, routing::LoopSession3& session,
                                           frame::AudioTermination3& termination)
    : window_(window), session_(&session), termination_(termination) {
    connect(window, &QWindow::visibleChanged, this, &AudioWindowLifetime3::shown);
    // A window that was visible before the connection won't send the signal again, so its first
    // showing is handled here.
    if (window->isVisible()) shown(true);
}

void AudioWindowLifetime3::shown(bool visible) {
    if (!session_) return;
    if (!visible) {
        // Hiding counts only after a first showing; before that there is nothing to close.
        if (wasShown_) session_->closeWindow();
        return;
    }
    // The first showing skips reveal(); only a return after the window has been shown before calls
    // it.
    if (wasShown_) session_->reveal();
    wasShown_ = true;
    termination_.attach(session_, false);
    // The guard keeps these actions beyond this call, so they hold a guarded pointer and do
    // nothing once this object is gone.
    QPointer<AudioWindowLifetime3> self(this);
    termination_.setWindowActions(
        [self] {
            if (self && self->window_ && self->window_->isVisible()) {
                self->window_->raise();
                self->window_->requestActivate();
            }
        },
        [self] {
            if (self) self->reopen();
        });
}

void AudioWindowLifetime3::reopen() {
    if (!window_) return;
    // Showing a hidden window emits visibleChanged, so shown() runs from here and reveals the
    // session.
    window_->show();
    window_->raise();
    window_->requestActivate();
}

// ---- The application ----

AudioCompanion3::AudioCompanion3(platform::Defaults& defaults, Options options, QObject* parent)
    : QObject(parent),
      defaults_(defaults),
      tray_(options.tray),
      session_(options.makeSession ? options.makeSession() : std::make_unique<routing::LoopSession3>()),
      termination_(std::make_unique<frame::AudioTermination3>()) {
    // Types, import path and image providers have to be in place before start() loads the first
    // QML file.
    frame::registerStudioTypes();
    engine_.addImportPath(QStringLiteral("qrc:/qt/qml"));
    frame::installImageProviders(&engine_);
    skin_ = new frame::TrackedSetting3(defaults, text(frame::skinKey), frame::TrackedSetting3::Kind::skin,
                                       text(frame::rawValue(frame::defaultSkin)), nullptr, this);
    connect(skin_, &frame::TrackedSetting3::valueChanged, this, &AudioCompanion3::textsChanged);
    connect(&frame::StudioLanguage::shared(), &frame::StudioLanguage::englishChanged, this, [this] {
        emit textsChanged();
        updateTray();
    });
    // Remembered so that windowClosing() lets the windows close during a quit without asking the
    // guard a second time.
    connect(termination_.get(), &frame::AudioTermination3::quitting, this, [this] { leaving_ = true; });
    connect(session_.get(), &routing::LoopSession3::busyChanged, this, [this] {
        emit traySymbolChanged();
        updateTray();
    });
}

AudioCompanion3::~AudioCompanion3() {
    // The windows go before the session they show, and the guard's actions with them.
    termination_->setWindowActions({}, {});
    delete panel_;
    lifetime_.reset();
    delete window_;
    // The icon goes before the menu it points to, since setContextMenu() doesn't take ownership of
    // the menu.
    if (icon_) icon_->hide();
    delete icon_;
    trayMenu_.reset();
}

QObject* AudioCompanion3::sessionObject() const { return session_.get(); }

// Returns a window the caller owns, or null after logging the error. The companion is passed as an
// initial property, so it is set before the QML bindings are first evaluated.
QQuickWindow* AudioCompanion3::make(const char* file) {
    QQmlComponent component(&engine_, QUrl(QStringLiteral("qrc:/qt/qml/Quillmar/Companion/") + QLatin1String(file)));
    QObject* made = component.createWithInitialProperties({{"companion", QVariant::fromValue(this)}});
    auto* window = qobject_cast<QQuickWindow*>(made);
    if (!window) {
        qWarning().noquote() << "Could not make the window" << file << component.errorString();
        // The root object may exist without being a window, and then it has to be deleted here;
        // deleting null does nothing.
        delete made;
        return nullptr;
    }
    return window;
}

bool AudioCompanion3::start() {
    // The virtual microphone exists while the companion runs; without a sound server there is none, and
    // nothing is said about it.
    try {
        bus_ = platform::audioSystem().createVirtualBus();
    } catch (...) {
        bus_.reset();
    }
    // Most of what the window shows rests between frames; without a graphics card only the software
    // renderer keeps a small animation from redrawing the whole window.
    frame::chooseSceneRenderer();
    window_ = make("CompanionWindow.qml");
    // Nothing works without the main window, so run() ends with exit code 1.
    if (!window_) return false;
    // With a tray the process outlives its window; without one the window's close is the quit request.
    termination_->install(false);
    // Created before show(), so the lifetime object sees the window's first appearance.
    lifetime_ = std::make_unique<AudioWindowLifetime3>(window_, *session_, *termination_);
    // Whatever opens "quillmar.audio" opens this one window again.
    frame::WindowRegistry3::shared().add(text(companionMenus::windowID), window_);
    // May set tray_ back to false, after which closing the window asks to quit.
    if (tray_) makeTray();
    window_->show();
    window_->requestActivate();
    return true;
}

void AudioCompanion3::makeTray() {
    // The tray icon and its menu are widgets: only under QApplication.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        tray_ = false;
        return;
    }
    icon_ = new QSystemTrayIcon(this);
    icon_->setObjectName(QStringLiteral("audio.tray"));
    trayMenu_ = std::make_unique<QMenu>();
    // The menu texts start empty and are filled in by updateTray(), which finds the actions by
    // their object names; a renamed action would stay blank.
    auto* open = trayMenu_->addAction(QString());
    open->setObjectName(QStringLiteral("audio.trayWindow"));
    connect(open, &QAction::triggered, this, &AudioCompanion3::openWindow);
    trayMenu_->addSeparator();
    auto* quitItem = trayMenu_->addAction(QString());
    quitItem->setObjectName(QStringLiteral("audio.trayQuit"));
    connect(quitItem, &QAction::triggered, this, &AudioCompanion3::quit);
    icon_->setContextMenu(trayMenu_.get());
    connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) toggleQuickPanel();
    });
    updateTray();
    // Without a system tray the icon exists but stays hidden.
    if (QSystemTrayIcon::isSystemTrayAvailable()) icon_->show();
}

void AudioCompanion3::updateTray() {
    // The busy and language signals arrive here even when no tray icon was made.
    if (!icon_) return;
    const bool english = frame::StudioLanguage::shared().english();
    icon_->setToolTip(text(companionMenus::windowTitle));
    const QPalette palette = QGuiApplication::palette();
    QIcon picture;
    // The symbol is drawn separately at each size, so the tray can pick a close match instead of
    // scaling one picture. The colour is the palette's text colour at the time of the call.
    for (int size : {16, 22, 32, 48, 64})
        picture.addPixmap(QPixmap::fromImage(frame::drawSymbol(traySymbol(), QSize(size, size), palette.color(QPalette::WindowText))));
    icon_->setIcon(picture);
    const auto actions = trayMenu_->actions();
    for (QAction* action : actions) {
        if (action->objectName() == QLatin1String("audio.trayWindow")) action->setText(text(companionMenus::windowTitle));
        if (action->objectName() == QLatin1String("audio.trayQuit")) action->setText(text(companionMenus::quit.in(english)));
    }
}

QVariantList AudioCompanion3::paneItems() const {
    const bool english = frame::StudioLanguage::shared().english();
    QVariantList items;
    for (const auto& item : companionMenus::paneItems)
        items.push_back(QVariantMap{{"title", text(item.title.in(english))},
                                    {"shortcut", text(item.shortcut)},
                                    {"pane", int(item.pane)}});
    return items;
}

QString AudioCompanion3::appearanceTitle() const {
    return text(companionMenus::appearance.in(frame::StudioLanguage::shared().english()));
}

QString AudioCompanion3::languageItem() const {
    return text(companionMenus::languageItem(frame::StudioLanguage::shared().english()));
}

QVariantList AudioCompanion3::skinItems() const {
    // A stored value that isn't a known skin falls back to the default, so the list is still built
    // around a valid current skin.
    const auto current = frame::parseSkin(skin_->value().toString().toStdString()).value_or(frame::defaultSkin);
    QVariantList items;
    for (const auto& item : companionMenus::skinItems(current, frame::StudioLanguage::shared().english()))
        items.push_back(QVariantMap{{"skin", text(frame::rawValue(item.skin))},
                                    {"title", text(item.title)},
                                    {"symbol", text(item.symbol)}});
    return items;
}

QString AudioCompanion3::quitTitle() const {
    return text(companionMenus::quit.in(frame::StudioLanguage::shared().english()));
}

QString AudioCompanion3::traySymbol() const { return text(companionMenus::traySymbol(session_->busy())); }

void AudioCompanion3::showPane(int pane) {
    // A session that doesn't own the workspace keeps its pane. Below, any number other than the
    // playback pane's selects the canvas.
    if (!session_->ownsWorkspace()) return;
    session_->setPane(pane == int(routing::LoopSession3::Pane::playback) ? routing::LoopSession3::Pane::playback
                                                                          : routing::LoopSession3::Pane::canvas);
}

void AudioCompanion3::switchLanguage() {
    auto& language = frame::StudioLanguage::shared();
    language.setEnglish(!language.english());
}

void AudioCompanion3::chooseSkin(const QString& raw) {
    // Unknown names are dropped before they reach the stored setting.
    if (!frame::parseSkin(raw.toStdString())) return;
    skin_->setValue(raw);
}

bool AudioCompanion3::quit() { return termination_->quitIfAllowed(); }

void AudioCompanion3::openWindow() {
    // There is no lifetime object until start() has made the window.
    if (lifetime_) lifetime_->reopen();
}

void AudioCompanion3::toggleQuickPanel() {
    // Made on first use and kept for later, so closing the panel only hides it. If making it
    // fails, the next click tries again.
    if (!panel_) panel_ = make("QuickPanelWindow3.qml");
    if (!panel_) return;
    if (panel_->isVisible()) {
        panel_->hide();
        return;
    }
    const QRect icon = icon_ ? icon_->geometry() : QRect();
    // The panel opens on the screen that holds the icon. An invalid icon rectangle, or a centre
    // outside every screen, leads to the primary screen, and a fixed area serves if there is none.
    QScreen* screen = icon.isValid() && !icon.isEmpty() ? QGuiApplication::screenAt(icon.center()) : nullptr;
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    // Placed before it is shown, so it doesn't first appear somewhere else.
    panel_->setPosition(companionMenus::panelPlace(icon, area, panel_->size()));
    panel_->show();
    panel_->raise();
    panel_->requestActivate();
}

// True lets the window close. With a tray that leaves the process running; without one, the
// guard's answer decides.
bool AudioCompanion3::windowClosing() {
    // Quitting closes every window: the guard has answered already.
    if (tray_ || leaving_) return true;
    return termination_->quitIfAllowed();
}

int AudioCompanion3::run(int& argc, char** argv) {
    QApplication app(argc, argv);
    // Declared after the application, so it is destroyed first and its windows and tray widgets go
    // while QApplication still exists. The tray query needs that application too.
    AudioCompanion3 companion(platform::defaults(), {QSystemTrayIcon::isSystemTrayAvailable(), {}});
    if (!companion.start()) return 1;
    return app.exec();
}

}  // namespace quillmar::companion
