#include "platform/windows/pdf.h"

#include <algorithm>
#include <cmath>

namespace vumo {

namespace {

uint32_t saturate_to_u32(double value)
{
    if (!(value > 0)) // negative and NaN
        return 0;
    if (value >= 4294967295.0)
        return UINT32_MAX;
    return static_cast<uint32_t>(value);
}

uint32_t clamp_side(uint32_t side) { return std::clamp<uint32_t>(side, 1, max_pdf_picture_side); }

} // namespace

PictureSize fit_page_size(double page_width, double page_height, uint32_t box_width, uint32_t box_height)
{
    // NaN sides fail the comparison and become 1 as well.
    double const width = page_width >= 1 ? page_width : 1;
    double const height = page_height >= 1 ? page_height : 1;
    double const box_w = std::min(std::max(box_width, 1u), max_pdf_picture_side);
    double const box_h = std::min(std::max(box_height, 1u), max_pdf_picture_side);
    double const scale_w = box_w / width;
    double const scale_h = box_h / height;
    double const scale = std::isnan(scale_h) ? scale_w : std::min(scale_w, scale_h);
    return { clamp_side(saturate_to_u32(std::round(width * scale))),
        clamp_side(saturate_to_u32(std::round(height * scale))) };
}

Result<RenderedPage> render_pdf_page_with(PdfEngine& engine, PictureDecoder const& decode, std::string_view path,
    uint32_t page_index, uint32_t box_width, uint32_t box_height)
{
    auto const count = engine.open(path);
    if (!count)
        return std::unexpected(count.error());
    if (*count == 0)
        return std::unexpected(Error::from_kind(ErrorKind::Unsupported, "not supported"));
    uint32_t const index = std::min(page_index, *count - 1);
    auto const size = engine.page_size(index);
    if (!size)
        return std::unexpected(size.error());
    PictureSize const target = fit_page_size(size->width, size->height, box_width, box_height);
    auto const encoded = engine.render(index, target);
    if (!encoded)
        return std::unexpected(encoded.error());
    auto picture = decode(*encoded);
    if (!picture)
        return std::unexpected(picture.error());
    return RenderedPage { std::move(picture->rgba), picture->width, picture->height, *count };
}

} // namespace vumo
