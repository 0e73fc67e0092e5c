#include "frame/WindowPalette3.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QIcon>
#include <QPalette>
#include <QPixmap>
#include <QQuickWindow>
#include <QStyleHints>
#include <QWindow>

#include "frame/Symbols.h"

namespace quillmar::frame {

namespace {

QColor qcolor(std::uint32_t value) { return QColor::fromRgb(value); }

class QuickSurface final : public WindowSurface3 {
public:
    explicit QuickSurface(QQuickWindow& window) : window_(window) {}
    QColor color() const override { return window_.color(); }
    void setColor(const QColor& color) override { window_.setColor(color); }
    bool labelled() const override {
        const Qt::WindowFlags flags = window_.flags();
        // A frameless window that draws its own title bar still carries the label; other frameless ones do not.
        return (!(flags & Qt::FramelessWindowHint) || window_.property("chromeOwnBar").toBool()) &&
               (flags & Qt::WindowType_Mask) != Qt::Dialog;
    }
    QString label() const override { return window_.property("chromeLabel").toString(); }
    void setLabel(const QString& text, const QColor& ink, const QSizeF& size) override {
        // The title bar in QML reads these.
        window_.setProperty("chromeLabel", text);
        window_.setProperty("chromeInk", ink);
        window_.setProperty("chromeLabelSize", size);
    }
    QColor labelInk() const override { return window_.property("chromeInk").value<QColor>(); }
    void setLabelInk(const QColor& ink) override { window_.setProperty("chromeInk", ink); }

private:
    QQuickWindow& window_;
};

// One state for the process, so a second window sets nothing again.
struct ProcessState {
    std::optional<bool> light;
    std::optional<StudioSkin> icon;
};
ProcessState& processState() {
    static ProcessState state;
    return state;
}

class ApplicationLook final : public ProcessLook3 {
public:
    std::optional<bool> light() const override { return processState().light; }
    void setLight(bool light) override {
        processState().light = light;
        // Qt 6.4 has no colour-scheme setter: the application palette carries light or dark.
        QPalette palette;
        if (!light) {
            palette.setColor(QPalette::Window, QColor(0x20, 0x20, 0x24));
            palette.setColor(QPalette::WindowText, Qt::white);
            palette.setColor(QPalette::Base, QColor(0x18, 0x18, 0x1C));
            palette.setColor(QPalette::Text, Qt::white);
            palette.setColor(QPalette::Button, QColor(0x2A, 0x2A, 0x30));
            palette.setColor(QPalette::ButtonText, Qt::white);
        }
        QGuiApplication::setPalette(palette);
    }
    std::optional<StudioSkin> icon() const override { return processState().icon; }
    void setIcon(StudioSkin skin) override {
        processState().icon = skin;
        const QImage image = dockImage(skin);
        if (image.isNull()) return;
        const QIcon icon(QPixmap::fromImage(image));
        QGuiApplication::setWindowIcon(icon);
        // Windows that are already shown keep the icon they were made with (xcb reads the application's
        // icon only when it creates a window), so they get the new one too.
        for (QWindow* window : QGuiApplication::topLevelWindows())
            if (window->handle()) window->setIcon(icon);
    }
};

class FocusWindow final : public ZoomTarget3 {
public:
    explicit FocusWindow(QWindow& window) : window_(window) {}
    bool fullScreen() const override { return window_.windowState() & Qt::WindowFullScreen; }
    void showFullScreen() override { window_.showFullScreen(); }
    void showNormal() override { window_.showNormal(); }

private:
    QWindow& window_;
};

}  // namespace

int WindowPalette3::apply(StudioSkin skin, WindowSurface3& window, ProcessLook3& process) {
    const SkinStyle& s = style(skin);
    int writes = 0;
    const QColor base = qcolor(s.base);
    if (window.color() != base) {
        window.setColor(base);
        ++writes;
    }
    const bool light = isLight(skin);
    if (process.light() != light) {
        process.setLight(light);
        ++writes;
    }
    if (window.labelled() && window.label() != QLatin1String(label)) {
        QFont font;
        font.setPixelSize(13);
        window.setLabel(QString::fromLatin1(label), qcolor(s.titleInk),
                        labelSize(QFontMetricsF(font).horizontalAdvance(QString::fromLatin1(label))));
        ++writes;
    } else if (window.labelled() && window.labelInk() != qcolor(s.titleInk)) {
        // The label stays; its ink follows the skin.
        window.setLabelInk(qcolor(s.titleInk));
        ++writes;
    }
    // Skins without a picture of their own share the program's icon, so switching among them sets nothing.
    const StudioSkin iconSkin = dockImageName(skin) ? skin : StudioSkin::candy;
    if (process.icon() != iconSkin) {
        process.setIcon(iconSkin);
        ++writes;
    }
    return writes;
}

int WindowPalette3::apply(StudioSkin skin, QQuickWindow& window) {
    QuickSurface surface(window);
    ApplicationLook look;
    return apply(skin, surface, look);
}

bool WindowZoom3::toggle(ZoomTarget3* focus) {
    if (!focus) return false;
    if (focus->fullScreen()) focus->showNormal();
    else focus->showFullScreen();
    return true;
}

bool WindowZoom3::toggle() {
    QWindow* window = QGuiApplication::focusWindow();
    if (!window) return toggle(nullptr);
    FocusWindow target(*window);
    return toggle(&target);
}

}  // namespace quillmar::frame
