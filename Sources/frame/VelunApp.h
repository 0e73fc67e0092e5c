#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QTranslator>
#include <QQuickWindow>

#include <memory>

#include "frame/AudioTermination3.h"
#include "frame/Studio.h"
#include "frame/PreferenceHistory3.h"
#include "frame/WindowShell3.h"
#include "updater/MacUpdates3.h"

namespace quillmar::frame {

using updater::MacUpdateCommands3;
using updater::MacUpdates3;

// The studio application: the stage model, the updater and the quit guard, made before any window, then
// three windows: "studio" (the window root with its menus, both from the window shell), "studio.updates" and the settings window.
// The studio window is made and shown at once with its frame (title bar, menus); the window root, with
// its desk and views, is made once that first frame is painted. The other two windows are made when first
// asked for (the update command, Ctrl+,, a lookup), off the path to the first frame.
class VelunApp : public QObject {
    Q_OBJECT
    Q_PROPERTY(quillmar::frame::Studio* studio READ studio CONSTANT)
    Q_PROPERTY(quillmar::updater::MacUpdates3* updates READ updates CONSTANT)
    Q_PROPERTY(quillmar::frame::AudioTermination3* termination READ termination CONSTANT)
    // The settings window's model, made by the window shell handed over by the program's entry.
    Q_PROPERTY(QObject* preferences READ preferences CONSTANT)
    Q_PROPERTY(QUrl rootComponent READ rootComponent CONSTANT)
    Q_PROPERTY(QUrl menuComponent READ menuComponent CONSTANT)
    Q_PROPERTY(QUrl preferencesForm READ preferencesForm CONSTANT)
    Q_PROPERTY(quillmar::updater::MacUpdateCommands3* updateCommands READ updateCommands CONSTANT)
    Q_PROPERTY(quillmar::frame::TrackedSetting3* skin READ skin CONSTANT)
    // Whether the studio window has painted its first frame; set once, never cleared.
    Q_PROPERTY(bool painted READ painted NOTIFY paintedChanged)

public:
    explicit VelunApp(platform::Defaults& defaults, QObject* parent = nullptr);
    ~VelunApp() override;

    // Makes and shows the studio window and registers the makers of the other two. False when the studio
    // window could not be made.
    bool start();

    // Runs the studio application until it quits.
    static int run(int& argc, char** argv);

    Studio* studio() const { return studio_.get(); }
    MacUpdates3* updates() { return &updates_; }
    AudioTermination3* termination() { return &termination_; }
    QObject* preferences() { return preferences_; }
    QUrl rootComponent() const { return windowShell().root; }
    QUrl menuComponent() const { return windowShell().menu; }
    QUrl preferencesForm() const { return windowShell().preferencesForm; }
    MacUpdateCommands3* updateCommands() { return updateCommands_; }
    TrackedSetting3* skin() { return skin_; }
    QQmlEngine& engine() { return engine_; }
    bool painted() const { return painted_; }

    QQuickWindow* studioWindow() const { return studioWindow_; }
    // The side windows are made on first use: by these, by `openWindow` or by the window registry.
    QQuickWindow* updatesWindow();
    QQuickWindow* settingsWindow();

    Q_INVOKABLE void openSettings();
    Q_INVOKABLE void openUpdates();
    // Shows or raises the window with that identifier ("settings", "studio.updates", "studio").
    Q_INVOKABLE bool openWindow(const QString& identifier) { return WindowRegistry3::shared().open(identifier); }
    // A closing side window gives the keyboard back to the studio window, when that is shown.
    Q_INVOKABLE void returnToStudio();

signals:
    void paintedChanged();

protected:
    // Closing the last visible window asks the quit guard first.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QQuickWindow* make(const char* file);
    // The side window in `slot`, made from `file` when it is not made yet.
    QQuickWindow* side(QPointer<QQuickWindow>& slot, const char* file);
    // Frees what start-up left behind, once the first frame is painted.
    void settle();
    // Qt's own texts (the file panels' labels and buttons) in the studio's language.
    void followQtTexts(bool english);

    platform::Defaults& defaults_;
    std::shared_ptr<Studio> studio_;
    MacUpdates3 updates_;
    AudioTermination3 termination_;
    QObject* preferences_ = nullptr;
    MacUpdateCommands3* updateCommands_ = nullptr;
    TrackedSetting3* skin_ = nullptr;
    QQmlEngine engine_;
    std::unique_ptr<QTranslator> qtTexts_;
    QPointer<QQuickWindow> studioWindow_;
    QPointer<QQuickWindow> updatesWindow_;
    QPointer<QQuickWindow> settingsWindow_;
    bool painted_ = false;
};

}  // namespace quillmar::frame
