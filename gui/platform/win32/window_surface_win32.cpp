#include "gui/platform/win32/window_surface.h"
#include "gui/render/cpu/cpu_renderer.h"
#include "gui/render/d2d/d2d_renderer.h"
#include "gui/render/d2d/window_target.h"
#include "gui/text/dwrite_glyph_rasterizer.h"
#include "gui/text/dwrite_text_system.h"
#include "platform/handle.h"
#include "platform/log.h"

#include <windows.h>

#include <cstring>
#include <limits>
#include <optional>
#include <utility>

namespace vumo::gui {
namespace {

// Frames rasterised into memory and put on screen with one GDI blit.
class CpuSurface final : public WindowSurface {
public:
    explicit CpuSurface(TextSystem& text_system)
    {
        // Glyph masks come from DirectWrite when the text system is DirectWrite's; other text
        // systems (exact metrics for tests) have no glyphs to draw.
        if (auto* dwrite = dynamic_cast<DWriteTextSystem*>(&text_system)) {
            m_glyphs = std::make_unique<DWriteGlyphRasterizer>(*dwrite);
            m_renderer.set_glyph_rasterizer(m_glyphs.get());
        }
        // A window is opaque: what the scene leaves uncovered shows white, not GDI's black.
        m_renderer.set_clear_color(Rgba { 1, 1, 1, 1 });
    }

    RendererKind kind() const override { return RendererKind::Cpu; }
    Renderer& renderer() override { return m_renderer; }
    CpuRenderer const& cpu_renderer() const { return m_renderer; }

    Result<void> present(HWND hwnd, HDC dc) override
    {
        PixelBuffer const& frame = m_renderer.frame();
        if (frame.width() <= 0 || frame.height() <= 0)
            return {};
        // Outside WM_PAINT the window's own context is borrowed for the frame.
        std::optional<ScopedWindowDc> borrowed;
        if (!dc) {
            borrowed.emplace(hwnd);
            if (!*borrowed)
                return Error::from_win32(GetLastError(), "GetDC");
            dc = borrowed->get();
        }
        return present_bgra(dc, static_cast<uint32_t>(frame.width()), static_cast<uint32_t>(frame.height()),
            frame.stride(), frame.data());
    }

    Result<RasterImage> capture() const override { return to_raster_image(m_renderer.frame()); }

private:
    std::unique_ptr<DWriteGlyphRasterizer> m_glyphs;
    CpuRenderer m_renderer;
};

// Frames drawn by Direct2D into the window's swap chain, which the renderer presents at the end of
// each frame.
class D2dSurface final : public WindowSurface {
public:
    static Result<std::unique_ptr<WindowSurface>> create(HWND hwnd, TextSystem& text_system, TextBitmapCache text_cache)
    {
        auto target = VUMO_TRY(WindowTarget::create(hwnd));
        WindowTarget* const raw = target.get();
        D2dRendererOptions options;
        options.text_cache = text_cache;
        if (auto* dwrite = dynamic_cast<DWriteTextSystem*>(&text_system))
            options.fonts = font_faces_of(*dwrite);
        return std::unique_ptr<WindowSurface>(
            new D2dSurface(raw, std::make_unique<D2dRenderer>(std::move(target), std::move(options))));
    }

    RendererKind kind() const override { return RendererKind::Direct2D; }
    Renderer& renderer() override { return *m_renderer; }
    // The swap chain was presented when the frame was drawn; a repaint draws nothing new.
    Result<void> present(HWND, HDC) override { return m_renderer->last_result(); }
    void set_capture(bool on) override { m_target->set_capture(on); }
    Result<RasterImage> capture() const override
    {
        if (!m_target->captured())
            return Error::from_kind(ErrorKind::Unsupported, "no Direct2D frame was kept (capture is off)");
        return *m_target->captured();
    }

private:
    D2dSurface(WindowTarget* target, std::unique_ptr<D2dRenderer> renderer)
        : m_target(target)
        , m_renderer(std::move(renderer))
    {
    }

    WindowTarget* m_target; // owned by the renderer
    std::unique_ptr<D2dRenderer> m_renderer;
};

} // namespace

Result<void> present_bgra(HDC dc, uint32_t width, uint32_t height, size_t stride, void const* pixels)
{
    if (width == 0 || height == 0)
        return {};
    if (stride != size_t(width) * 4 || width > uint32_t(std::numeric_limits<LONG>::max())
        || height > uint32_t(std::numeric_limits<LONG>::max()))
        return Error::from_kind(ErrorKind::InvalidInput, "a frame to present must be tightly packed BGRA");
    BITMAPINFO info {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = static_cast<LONG>(width);
    // Negative: the rows run top-down, as the rasteriser writes them.
    info.bmiHeader.biHeight = -static_cast<LONG>(height);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    int const lines = SetDIBitsToDevice(dc, 0, 0, width, height, 0, 0, 0, height, pixels, &info, DIB_RGB_COLORS);
    if (lines == 0)
        return Error::from_win32(GetLastError(), "SetDIBitsToDevice");
    return {};
}

Result<std::unique_ptr<WindowSurface>> make_window_surface(
    HWND hwnd, RendererKind kind, TextSystem& text_system, TextBitmapCache text_cache)
{
    if (kind == RendererKind::Direct2D) {
        auto surface = D2dSurface::create(hwnd, text_system, text_cache);
        if (surface)
            return surface;
        // A system without Direct3D (or a display Wine cannot draw on) still shows windows.
        VUMO_LOG_WARN("vumo_gui::win32", "no Direct2D for the window, drawing on the CPU: {}", surface.error());
    }
    return std::unique_ptr<WindowSurface>(std::make_unique<CpuSurface>(text_system));
}

} // namespace vumo::gui
