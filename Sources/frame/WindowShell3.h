#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QString>
#include <QUrl>

#include <functional>
#include <string>
#include <string_view>

#include "platform/defaults/Defaults.h"

namespace quillmar::frame {

class Studio;

// The window shell sits above the frame (it needs the tools, the desk and the stage), so the program's
// entry hands its parts to the frame here, as it hands over the stage with `setStudioFactory`. The frame
// holds them untyped and never imports the shell's QML module.
struct WindowShell3 {
    // The main window's content, made with the properties `studio` and `audioTermination3`.
    QUrl root;
    // The studio menu: a QML Menu made with `window` and `english`, joined to the window's menu bar.
    QUrl menu;
    // The settings form, made with `preferences` (a model from `makePreferences`) inside the settings window.
    QUrl preferencesForm;
    // The settings window's model over the stage model and the settings.
    std::function<QObject*(Studio* studio, platform::Defaults& defaults, QObject* parent)> makePreferences;
};

void setWindowShell(WindowShell3 shell);
// The parts handed over; all empty when none were (the frame's own tests run that way).
const WindowShell3& windowShell();

// The studio window's identifier, also the prefix of its scene-storage fields.
inline constexpr std::string_view studioWindowIdentifier = "studio";
// Linux has no scene storage: a window keeps such fields in the settings under "<window>/<key>".
inline std::string sceneKey(std::string_view window, std::string_view key) {
    return std::string(window) + "/" + std::string(key);
}

// The application's windows by identifier ("studio", "settings", "studio.updates"): one place that shows
// or raises any of them. A window added as a maker is made on its first lookup, so that a window nobody
// opens costs nothing at start.
class WindowRegistry3 : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    // The process's one registry. Use it from the main thread.
    static WindowRegistry3& shared();

    using Maker = std::function<QQuickWindow*()>;
    void add(const QString& identifier, QQuickWindow* window);
    // The window is made by `make` when first looked up or opened; a maker that fails is asked again later.
    void addMaker(const QString& identifier, Maker make);
    // The window, made now when it has a maker and was not made yet; null when unknown or not makeable.
    QQuickWindow* window(const QString& identifier);
    // Shows, raises and activates the window; false when no window has that identifier.
    Q_INVOKABLE bool open(const QString& identifier);

private:
    QHash<QString, QPointer<QQuickWindow>> windows_;
    QHash<QString, Maker> makers_;
};

}  // namespace quillmar::frame
