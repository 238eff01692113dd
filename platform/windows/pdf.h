#pragma once

// One page of a PDF document as an RGBA picture that fits a box, through the PDF renderer that
// Windows carries, with the document's page count so that a preview can page through it. The
// call blocks its thread until the page is rendered; several threads may render at once.
//
// The steps run over a PdfEngine, so that tests can give them their own; the Windows engine
// speaks to the system's runtime classes, and fails cleanly where they are missing.

#include "platform/error.h"
#include "platform/rgba_picture.h"

#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace vumo {

inline constexpr uint32_t max_pdf_picture_side = 4096;

struct RenderedPage {
    std::vector<uint8_t> pixels; // 8-bit RGBA, rows top to bottom, no padding
    uint32_t width = 0; // 1 to 4096
    uint32_t height = 0; // 1 to 4096
    uint32_t page_count = 0; // at least 1
};

// Renders the page (counted from 0; an index past the end gives the last page) fitted into the
// box. Not supported for a document without pages.
Result<RenderedPage> render_pdf_page(
    std::string_view path, uint32_t page_index, uint32_t box_width, uint32_t box_height);

struct PictureSize {
    uint32_t width = 0;
    uint32_t height = 0;
    friend bool operator==(PictureSize const&, PictureSize const&) = default;
};
// The size of a page scaled to fill the box without leaving it (a small page grows), each side
// within 1 to 4096. A page of zero size counts as 1 × 1, a box side of 0 as 1.
PictureSize fit_page_size(double page_width, double page_height, uint32_t box_width, uint32_t box_height);

struct PageSize {
    double width = 0;
    double height = 0;
};

// One document at a time: open, then the size and rendering of pages of it.
class PdfEngine {
public:
    virtual ~PdfEngine() = default;
    // Loads the document; its page count.
    virtual Result<uint32_t> open(std::string_view path) = 0;
    virtual Result<PageSize> page_size(uint32_t index) = 0;
    // The page rendered at exactly this size, as the encoded picture the renderer writes.
    virtual Result<std::vector<uint8_t>> render(uint32_t index, PictureSize size) = 0;
};

using PictureDecoder = std::function<Result<RgbaPicture>(std::span<uint8_t const>)>;

Result<RenderedPage> render_pdf_page_with(PdfEngine& engine, PictureDecoder const& decode, std::string_view path,
    uint32_t page_index, uint32_t box_width, uint32_t box_height);

} // namespace vumo
