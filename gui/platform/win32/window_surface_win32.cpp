#include "gui/platform/win32/window_surface.h"
#include "platform/log.h"

#include <windows.h>

#include <limits>

namespace vumo::gui {
namespace {

// Until the CPU rasteriser draws scenes, frames are kept as scenes and the window shows its
// background.
class BlankSurface final : public WindowSurface {
public:
    RendererKind kind() const override { return RendererKind::Cpu; }
    Renderer& renderer() override { return m_renderer; }
    Result<void> present(HWND hwnd, HDC dc) override
    {
        HDC const target = dc ? dc : GetDC(hwnd);
        if (!target)
            return Error::from_win32(GetLastError(), "GetDC");
        RECT client {};
        GetClientRect(hwnd, &client);
        FillRect(target, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        if (!dc)
            ReleaseDC(hwnd, target);
        return {};
    }

private:
    RecordingRenderer m_renderer;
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

Result<std::unique_ptr<WindowSurface>> make_window_surface(HWND, RendererKind, TextSystem&)
{
    return std::unique_ptr<WindowSurface>(std::make_unique<BlankSurface>());
}

} // namespace vumo::gui
