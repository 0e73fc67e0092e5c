#pragma once

#include <QColor>
#include <QObject>
#include <QPalette>
#include <QSizeF>
#include <QString>

#include <optional>

#include "frame/StudioSkin.h"

class QQuickWindow;

namespace quillmar::frame {

// A window's skinned look: its colour and the "Velun Studio" label of its own title bar. Behind a small
// seam so the rules can be checked without a window.
class WindowSurface3 {
public:
    virtual ~WindowSurface3() = default;
    virtual QColor color() const = 0;
    virtual void setColor(const QColor& color) = 0;
    // Dialogs and borderless windows carry no label.
    virtual bool labelled() const = 0;
    virtual QString label() const = 0;
    virtual void setLabel(const QString& text, const QColor& ink, const QSizeF& size) = 0;
    virtual QColor labelInk() const = 0;
    virtual void setLabelInk(const QColor& ink) = 0;
};

// What belongs to the whole process: light or dark, and the window icon.
class ProcessLook3 {
public:
    virtual ~ProcessLook3() = default;
    virtual std::optional<bool> light() const = 0;
    virtual void setLight(bool light) = 0;
    virtual std::optional<StudioSkin> icon() const = 0;
    virtual void setIcon(StudioSkin skin) = 0;
};

// Applies a skin and writes only what differs. Returns how many properties it wrote.
struct WindowPalette3 {
    static constexpr const char* label = "Velun Studio";
    static int apply(StudioSkin skin, WindowSurface3& window, ProcessLook3& process);
    // The label's box: its text width + 16 by 24, the text 8 points from the leading edge.
    static QSizeF labelSize(double textWidth) { return {textWidth + 16, 24}; }

    // The application's palette for the controls Qt draws itself (the open panel, plain menus, fields).
    static QPalette controls(bool light);

    // Over a real window and the application (palette and QGuiApplication::setWindowIcon).
    static int apply(StudioSkin skin, QQuickWindow& window);
};

// Full screen and back for the focus window; nothing without one.
class ZoomTarget3 {
public:
    virtual ~ZoomTarget3() = default;
    virtual bool fullScreen() const = 0;
    virtual void showFullScreen() = 0;
    virtual void showNormal() = 0;
};

struct WindowZoom3 {
    // True when there was a window to zoom.
    static bool toggle(ZoomTarget3* focus);
    static bool toggle();  // the application's focus window
};

// `WindowZoom3::toggle()` for QML, as the singleton FullScreen3 of Quillmar.Studio.
class WindowZoomView : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE bool toggle() { return WindowZoom3::toggle(); }
};

}  // namespace quillmar::frame
