#pragma once

// The pixels of a Windows bitmap (as the shell's image factory hands them out) as an RGBA
// picture. A bitmap whose colours are premultiplied by their alpha is told from one whose alpha
// byte is unused by counting: when more pixels have some alpha than there are pixels without
// alpha but with colour, the alpha is real and premultiplied, and is undone; otherwise every
// pixel is opaque.

#include "platform/rgba_picture.h"

#include <cstdint>
#include <optional>
#include <span>

namespace vumo {

// Rows of 32-bit pixels from the top in blue, green, red, alpha order, into RGBA by the rule
// above.
RgbaPicture rgba_from_bgra(std::span<uint8_t const> bgra, uint32_t width, uint32_t height);

// The bitmap (an HBITMAP) read as 32-bit rows from the top; none when it has no size or its
// pixels cannot be copied. The bitmap is not freed.
std::optional<RgbaPicture> hbitmap_to_rgba(void* bitmap);

} // namespace vumo
