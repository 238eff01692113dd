#include "platform/windows/pdf/pdf_page.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vumo::windows {

namespace {

constexpr uint32_t max_side = 4096;

uint32_t to_side(double value)
{
    double const rounded = std::round(value); // halves away from zero
    uint32_t side = 0;
    if (rounded >= static_cast<double>(std::numeric_limits<uint32_t>::max()))
        side = std::numeric_limits<uint32_t>::max();
    else if (rounded > 0)
        side = static_cast<uint32_t>(rounded);
    return std::clamp<uint32_t>(side, 1, max_side);
}

} // namespace

std::pair<uint32_t, uint32_t> fit_page_size(
    float page_width, float page_height, uint32_t box_width, uint32_t box_height)
{
    double const width = std::max<double>(page_width, 1.0);
    double const height = std::max<double>(page_height, 1.0);
    double const box_w = std::min<uint32_t>(std::max<uint32_t>(box_width, 1), max_side);
    double const box_h = std::min<uint32_t>(std::max<uint32_t>(box_height, 1), max_side);
    double const by_width = box_w / width;
    double const by_height = box_h / height;
    double const scale = std::isnan(by_height) ? by_width : std::min(by_width, by_height);
    return { to_side(width * scale), to_side(height * scale) };
}

PdfResult<RenderedPage> render_pdf_page(
    PdfRenderer& renderer, std::string_view path, uint32_t index, uint32_t box_width, uint32_t box_height)
{
    auto document = renderer.open(path);
    if (!document)
        return std::unexpected(document.error());
    auto const count = (*document)->page_count();
    if (!count)
        return std::unexpected(count.error());
    if (*count == 0)
        return std::unexpected(PlatformError::unsupported());
    uint32_t const page = std::min(index, *count - 1);
    auto const size = (*document)->page_size(page);
    if (!size)
        return std::unexpected(size.error());
    auto const [width, height] = fit_page_size(size->width, size->height, box_width, box_height);
    auto const encoded = (*document)->render(page, width, height);
    if (!encoded)
        return std::unexpected(encoded.error());
    auto picture = decode_picture_rgba(*encoded);
    if (!picture)
        return std::unexpected(picture.error());
    return RenderedPage { std::move(picture->pixels), picture->width, picture->height, *count };
}

} // namespace vumo::windows
