#include "platform/windows/bitmap_pixels.h"
#include "platform/handle.h"

#include <windows.h>

#include <vector>

namespace vumo {

std::optional<RgbaPicture> hbitmap_to_rgba(void* bitmap)
{
    auto* handle = static_cast<HBITMAP>(bitmap);
    BITMAP facts {};
    if (!handle || !GetObjectW(handle, sizeof facts, &facts) || facts.bmWidth <= 0 || facts.bmHeight == 0)
        return std::nullopt;
    uint32_t const width = static_cast<uint32_t>(facts.bmWidth);
    uint32_t const height = static_cast<uint32_t>(facts.bmHeight < 0 ? -facts.bmHeight : facts.bmHeight);
    BITMAPINFO info {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = static_cast<LONG>(width);
    info.bmiHeader.biHeight = -static_cast<LONG>(height); // rows from the top
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    std::vector<uint8_t> bgra(size_t { width } * height * 4);
    ScopedWindowDc const screen(nullptr);
    int const rows = GetDIBits(screen.get(), handle, 0, height, bgra.data(), &info, DIB_RGB_COLORS);
    if (rows != static_cast<int>(height))
        return std::nullopt;
    return rgba_from_bgra(bgra, width, height);
}

} // namespace vumo
