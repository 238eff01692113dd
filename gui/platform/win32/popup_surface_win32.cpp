#include "gui/platform/win32/popup_surface.h"
#include "gui/render/cpu/cpu_renderer.h"
#include "gui/text/dwrite_glyph_rasterizer.h"
#include "gui/text/dwrite_text_system.h"
#include "platform/handle.h"

#include <windows.h>

#include <cstring>

namespace vumo::gui {
namespace {

class LayeredSurface final : public WindowSurface {
public:
    explicit LayeredSurface(TextSystem& text_system)
    {
        if (auto* dwrite = dynamic_cast<DWriteTextSystem*>(&text_system)) {
            m_glyphs = std::make_unique<DWriteGlyphRasterizer>(*dwrite);
            m_renderer.set_glyph_rasterizer(m_glyphs.get());
        }
        // The renderer starts each frame from transparent black.
    }

    RendererKind kind() const override { return RendererKind::Cpu; }
    Renderer& renderer() override { return m_renderer; }

    Result<void> present(HWND hwnd, HDC) override
    {
        PixelBuffer const& frame = m_renderer.frame();
        if (frame.width() <= 0 || frame.height() <= 0)
            return {};
        ScopedWindowDc const screen(nullptr);
        if (!screen)
            return Error::from_win32(GetLastError(), "GetDC");
        UniqueMemoryDc const memory(CreateCompatibleDC(screen.get()));
        if (!memory)
            return Error::from_win32(GetLastError(), "CreateCompatibleDC");
        BITMAPINFO info {};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = frame.width();
        info.bmiHeader.biHeight = -frame.height(); // top-down, as the rasteriser writes rows
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        UniqueGdiObject const bitmap(CreateDIBSection(screen.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
        if (!bitmap || !bits)
            return Error::from_win32(GetLastError(), "CreateDIBSection");
        std::memcpy(bits, frame.data(), frame.stride() * size_t(frame.height()));
        ScopedSelectObject const selected(memory.get(), bitmap.get());
        SIZE size { frame.width(), frame.height() };
        POINT source { 0, 0 };
        // The pixels are premultiplied, as per-pixel alpha wants them.
        BLENDFUNCTION blend { AC_SRC_OVER, 0, 255, AC_SRC_ALPHA };
        // No destination point: the window stays where it is.
        if (!UpdateLayeredWindow(hwnd, screen.get(), nullptr, &size, memory.get(), &source, 0, &blend, ULW_ALPHA))
            return Error::from_win32(GetLastError(), "UpdateLayeredWindow");
        return {};
    }

    Result<RasterImage> capture() const override { return to_raster_image(m_renderer.frame()); }

private:
    std::unique_ptr<DWriteGlyphRasterizer> m_glyphs;
    CpuRenderer m_renderer;
};

} // namespace

std::unique_ptr<WindowSurface> make_layered_surface(TextSystem& text_system)
{
    return std::make_unique<LayeredSurface>(text_system);
}

} // namespace vumo::gui
