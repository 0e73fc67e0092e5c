#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>

#include "frame/AudioTermination3.h"
#include "frame/PreferenceHistory3.h"

class QMenu;
class QSystemTrayIcon;

namespace quillmar::platform {
class Defaults;
class VirtualDevice;
}  // namespace quillmar::platform

namespace quillmar::routing {
class LoopSession3;
}

namespace quillmar::companion {

namespace companionMenus {
// Where the quick panel's top-left corner goes: centred under a tray icon in the top half of its screen
// (over one in the bottom half), kept inside the screen; at the screen's top-right corner when the tray
// reports no geometry.
QPoint panelPlace(const QRect& icon, const QRect& screen, const QSize& panel);
inline constexpr int panelMargin = 6;
}  // namespace companionMenus

// Puts the window's session under the guard each time the window is shown, and tells the guard how to
// bring the window back. Hiding the window is the user closing it: the session lets the workspace go
// (a run stops; app routes play on) and takes it again on the next show.
class AudioWindowLifetime3 : public QObject {
    Q_OBJECT
public:
    AudioWindowLifetime3(QQuickWindow* window, routing::LoopSession3& session, frame::AudioTermination3& termination);

    // Shows the window again and raises it.
    void reopen();

private:
    void shown(bool visible);

    QPointer<QQuickWindow> window_;
    QPointer<routing::LoopSession3> session_;
    frame::AudioTermination3& termination_;
    bool wasShown_ = false;
};

// The audio companion application: one routing session for the life of the process, its routing window
// "quillmar.audio" with the menus, the tray icon with its quick panel, and the quit guard every way of
// quitting asks. The skin is the studio's stored one, so both applications look alike.
class AudioCompanion3 : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the program")
    Q_PROPERTY(QObject* session READ sessionObject CONSTANT)
    Q_PROPERTY(quillmar::frame::AudioTermination3* termination READ termination CONSTANT)
    Q_PROPERTY(quillmar::frame::TrackedSetting3* skin READ skin CONSTANT)
    Q_PROPERTY(bool tray READ hasTray CONSTANT)
    // The menus' texts, in the language shown: {title, shortcut, pane} twice; {skin, title, symbol} nine
    // times.
    Q_PROPERTY(QVariantList paneItems READ paneItems NOTIFY textsChanged)
    Q_PROPERTY(QString appearanceTitle READ appearanceTitle NOTIFY textsChanged)
    Q_PROPERTY(QString languageItem READ languageItem NOTIFY textsChanged)
    Q_PROPERTY(QVariantList skinItems READ skinItems NOTIFY textsChanged)
    Q_PROPERTY(QString quitTitle READ quitTitle NOTIFY textsChanged)
    Q_PROPERTY(QString traySymbol READ traySymbol NOTIFY traySymbolChanged)

public:
    struct Options {
        // Whether the desktop shows tray icons (QSystemTrayIcon::isSystemTrayAvailable() in the program).
        bool tray = false;
        // Makes the process's session; the default is over the process's settings.
        std::function<std::unique_ptr<routing::LoopSession3>()> makeSession;
    };

    AudioCompanion3(platform::Defaults& defaults, Options options, QObject* parent = nullptr);
    ~AudioCompanion3() override;

    // Creates the virtual-bus node (silently nothing without a sound server), makes the routing window
    // and shows it, and the tray icon where a tray exists. False when the window could not be made.
    bool start();

    // Runs the companion under QApplication until it quits.
    static int run(int& argc, char** argv);

    routing::LoopSession3& session() { return *session_; }
    QObject* sessionObject() const;
    frame::AudioTermination3* termination() { return termination_.get(); }
    frame::TrackedSetting3* skin() { return skin_; }
    bool hasTray() const noexcept { return tray_; }
    QQmlEngine& engine() { return engine_; }
    QQuickWindow* window() const { return window_; }
    // Made on its first toggle.
    QQuickWindow* quickPanel() const { return panel_; }
    QSystemTrayIcon* trayIcon() const { return icon_; }
    QMenu* trayMenu() const { return trayMenu_.get(); }

    QVariantList paneItems() const;
    QString appearanceTitle() const;
    QString languageItem() const;
    QVariantList skinItems() const;
    QString quitTitle() const;
    QString traySymbol() const;

    Q_INVOKABLE void showPane(int pane);
    // Flips the interface language; the choice is stored under "english".
    Q_INVOKABLE void switchLanguage();
    // Stores that skin under the studio's key; the windows follow it at once.
    Q_INVOKABLE void chooseSkin(const QString& raw);
    // Asks the guard and quits when it lets the process go; true when it quits.
    Q_INVOKABLE bool quit();
    // Shows the routing window again and raises it.
    Q_INVOKABLE void openWindow();
    // The tray icon was activated: shows the quick panel by the icon, or hides it.
    Q_INVOKABLE void toggleQuickPanel();
    // The routing window is closing: with a tray the process stays; without one closing is a quit request,
    // so no process is left running unseen. False keeps the window.
    Q_INVOKABLE bool windowClosing();

signals:
    void textsChanged();
    void traySymbolChanged();

private:
    QQuickWindow* make(const char* file);
    void makeTray();
    void updateTray();

    platform::Defaults& defaults_;
    bool tray_ = false;
    bool leaving_ = false;  // the guard let the process go
    std::unique_ptr<routing::LoopSession3> session_;
    std::unique_ptr<frame::AudioTermination3> termination_;
    frame::TrackedSetting3* skin_ = nullptr;
    std::unique_ptr<platform::VirtualDevice> bus_;
    QQmlEngine engine_;
    QPointer<QQuickWindow> window_;
    QPointer<QQuickWindow> panel_;
    std::unique_ptr<AudioWindowLifetime3> lifetime_;
    QSystemTrayIcon* icon_ = nullptr;
    std::unique_ptr<QMenu> trayMenu_;
};

}  // namespace quillmar::companion
