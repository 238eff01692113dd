#include "gui/element/color.h"

#include <algorithm>
#include <cmath>

namespace vumo::gui {

Rgba Rgba::from_hex(uint32_t rgba)
{
    auto channel = [&](int shift) { return static_cast<float>((rgba >> shift) & 0xFF) / 255.0f; };
    return { channel(24), channel(16), channel(8), channel(0) };
}

Hsla Hsla::from_rgba(Rgba c)
{
    float const max = std::max({ c.r, c.g, c.b });
    float const min = std::min({ c.r, c.g, c.b });
    float const delta = max - min;
    float const l = (max + min) / 2;
    float s = 0;
    float h = 0;
    if (delta > 0 && l > 0 && l < 1) {
        s = l < 0.5f ? delta / (2 * l) : delta / (2 - 2 * l);
        float sixths;
        if (max == c.r)
            sixths = std::fmod((c.g - c.b) / delta + 6, 6.0f);
        else if (max == c.g)
            sixths = (c.b - c.r) / delta + 2;
        else
            sixths = (c.r - c.g) / delta + 4;
        h = sixths / 6;
    }
    return { h, s, l, c.a };
}

Rgba Hsla::to_rgba() const
{
    float const chroma = (1 - std::abs(2 * l - 1)) * s;
    float const sixths = std::fmod(std::fmod(h, 1.0f) + 1, 1.0f) * 6;
    float const x = chroma * (1 - std::abs(std::fmod(sixths, 2.0f) - 1));
    float r = 0;
    float g = 0;
    float b = 0;
    switch (static_cast<int>(sixths)) {
    case 0:
        r = chroma, g = x;
        break;
    case 1:
        r = x, g = chroma;
        break;
    case 2:
        g = chroma, b = x;
        break;
    case 3:
        g = x, b = chroma;
        break;
    case 4:
        r = x, b = chroma;
        break;
    default:
        r = chroma, b = x;
        break;
    }
    float const m = l - chroma / 2;
    return { r + m, g + m, b + m, a };
}

Hsla rgb(uint32_t rgb) { return Hsla::from_rgba(Rgba::from_hex((rgb << 8) | 0xFF)); }

Hsla rgba(uint32_t rgba) { return Hsla::from_rgba(Rgba::from_hex(rgba)); }

} // namespace vumo::gui
