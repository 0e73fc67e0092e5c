/*
 * Probes OpenGL with a throwaway context and offscreen surface, and moves Qt Quick to its software
 * backend when the renderer string names a CPU rasteriser. A probe step that fails leaves the
 * graphics API as it was.
 */
#include "frame/SceneRenderer3.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <string>

namespace quillmar::frame {

bool softwareRasterizer(std::string_view renderer) {
    std::string lower(renderer);
    // Folds ASCII letters only, so the locale plays no part: "LLVMpipe" becomes "llvmpipe" and
    // matches.
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    for (const std::string_view name : {"llvmpipe", "softpipe", "swrast", "software rasterizer"})
        if (lower.find(name) != std::string::npos) return true;
    return false;
}

bool chooseSceneRenderer() {
    if (!QGuiApplication::instance() || qEnvironmentVariableIsSet("QT_QUICK_BACKEND") ||
        qEnvironmentVariableIsSet("QSG_RHI_BACKEND"))
        return false;
    for (QWindow* window : QGuiApplication::allWindows())
        if (qobject_cast<QQuickWindow*>(window)) return false;
    if (QQuickWindow::graphicsApi() != QSGRendererInterface::OpenGL) return false;
    QOpenGLContext context;
    if (!context.create()) return false;
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface)) return false;
    // glGetString needs a current context and may return null, hence the check below and
    // doneCurrent only after the string is read.
    const auto* renderer = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    const bool software = renderer && softwareRasterizer(renderer);
    context.doneCurrent();
    if (software) QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    return software;
}

}  // namespace quillmar::frame
