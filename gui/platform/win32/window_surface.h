#pragma once

// What a window on screen draws into and how its frames reach the screen: a renderer for the
// scene, and the present of what it drew. The CPU surface rasterises into memory and presents
// with GDI; the Direct2D surface draws into a swap chain and presents it.
//
// UI thread only.

#include "gui/platform/win32/renderer_choice.h"
#include "gui/render/d2d/d2d_renderer.h"
#include "gui/render/image.h"
#include "gui/scene/renderer.h"
#include "gui/text/text_system.h"
#include "platform/error.h"

#include <windows.h>

#include <cstdint>
#include <memory>

namespace vumo::gui {

class WindowSurface {
public:
    virtual ~WindowSurface() = default;

    virtual RendererKind kind() const = 0;
    virtual Renderer& renderer() = 0;
    // Shows the last frame drawn. `dc` is the device context of WM_PAINT when called from there,
    // else null (the surface takes the window's own).
    virtual Result<void> present(HWND hwnd, HDC dc) = 0;
    // Whether frames are kept for capture(); surfaces whose frames live on the GPU read each one
    // back while this is on (which costs time), others keep theirs anyway.
    virtual void set_capture(bool) { }
    // A copy of the last frame drawn, for screenshots.
    virtual Result<RasterImage> capture() const = 0;
};

// The surface of the chosen kind for a window; the CPU one when Direct2D cannot be had.
// `text_cache` says whether Direct2D draws text through bitmaps of whole lines.
Result<std::unique_ptr<WindowSurface>> make_window_surface(
    HWND hwnd, RendererKind kind, TextSystem& text_system, TextBitmapCache text_cache);

// Puts a top-down premultiplied BGRA image of `width` × `height` pixels (`stride` bytes a row)
// into the device context's top-left corner. What lies beyond the image is left alone.
Result<void> present_bgra(HDC dc, uint32_t width, uint32_t height, size_t stride, void const* pixels);

} // namespace vumo::gui
