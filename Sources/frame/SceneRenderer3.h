#pragma once

#include <string_view>

// Which of Qt Quick's renderers a window process draws with. Qt Quick's OpenGL renderer draws every
// frame whole; where OpenGL is itself a software rasteriser (a machine without a graphics card: Mesa's
// llvmpipe, softpipe or swrast) a small animation then costs most of a core, while Qt Quick's own
// software renderer repaints and sends only the region that changed.
namespace quillmar::frame {

// Whether OpenGL's renderer string (GL_RENDERER) names a software rasteriser.
bool softwareRasterizer(std::string_view renderer);

// Chooses Qt Quick's software renderer when OpenGL is a software rasteriser. Called before the process's
// first Qt Quick window; it changes nothing once one exists, when the environment already names a
// renderer (QT_QUICK_BACKEND, QSG_RHI_BACKEND) or on a platform without OpenGL. Whether it chose.
bool chooseSceneRenderer();

}  // namespace quillmar::frame
