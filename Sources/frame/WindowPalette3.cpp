#include "frame/WindowPalette3.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QIcon>
#include <QPalette>
#include <QPixmap>
#include <QQuickWindow>
#include <QStyleHints>
#include <QWindow>

#include <cstdint>
#include <utility>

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
        QGuiApplication::setPalette(WindowPalette3::controls(light));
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

QPalette WindowPalette3::controls(bool light) {
    // Every role, so no control pairs one scheme's ink with a fill left over from the other (the open
    // panel drew white names on the light role), and none taken from whatever palette is current.
    struct Scheme {
        std::uint32_t window, windowText, base, alternateBase, text, button, buttonText, brightText, light,
            midlight, mid, dark, shadow, highlight, highlightedText, placeholderText, toolTipBase, toolTipText,
            link, linkVisited, faded;
    };
    // The stock light colours but for the highlight: lists draw their current row as a faint tint of it
    // under the highlighted ink, which the stock white made unreadable.
    constexpr Scheme lightScheme{0xEFEFEF, 0x000000, 0xFFFFFF, 0xF7F7F7, 0x000000, 0xEFEFEF, 0x000000,
                                 0xFFFFFF, 0xFFFFFF, 0xCACACA, 0xB8B8B8, 0x9F9F9F, 0x767676, 0x9CC7F0,
                                 0x101418, 0x7F7F7F, 0xFFFFDC, 0x000000, 0x0000FF, 0xFF00FF, 0xBEBEBE};
    constexpr Scheme darkScheme{0x202024, 0xFFFFFF, 0x18181C, 0x222228, 0xFFFFFF, 0x2A2A30, 0xFFFFFF,
                                0xFF6B6B, 0x34343C, 0x2E2E35, 0x55555E, 0x121215, 0x000000, 0x3D6FB5,
                                0xFFFFFF, 0x8A8A94, 0x2A2A30, 0xFFFFFF, 0x7FB2FF, 0xB89CFF, 0x7A7A82};
    const Scheme& c = light ? lightScheme : darkScheme;
    QPalette palette;
    const std::pair<QPalette::ColorRole, std::uint32_t> roles[] = {
        {QPalette::Window, c.window},
        {QPalette::WindowText, c.windowText},
        {QPalette::Base, c.base},
        {QPalette::AlternateBase, c.alternateBase},
        {QPalette::Text, c.text},
        {QPalette::Button, c.button},
        {QPalette::ButtonText, c.buttonText},
        {QPalette::BrightText, c.brightText},
        {QPalette::Light, c.light},
        {QPalette::Midlight, c.midlight},
        {QPalette::Mid, c.mid},
        {QPalette::Dark, c.dark},
        {QPalette::Shadow, c.shadow},
        {QPalette::Highlight, c.highlight},
        {QPalette::HighlightedText, c.highlightedText},
        {QPalette::PlaceholderText, c.placeholderText},
        {QPalette::ToolTipBase, c.toolTipBase},
        {QPalette::ToolTipText, c.toolTipText},
        {QPalette::Link, c.link},
        {QPalette::LinkVisited, c.linkVisited}};
    for (const auto& [role, value] : roles) palette.setColor(role, qcolor(value));
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, qcolor(c.faded));
    return palette;
}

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
