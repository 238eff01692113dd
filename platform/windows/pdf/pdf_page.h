#pragma once

// One page of a PDF document as a picture that fits a box, drawn by the PDF renderer Windows
// carries, with the document's page count so that a preview can page through it. Synchronous:
// the calling thread waits for the renderer.

#include "platform/platform_error.h"

#include <cstdint>
#include <expected>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace vumo::windows {

struct RenderedPage {
    std::vector<uint8_t> pixels; // RGBA, rows top to bottom without padding
    uint32_t width = 0; // 1 to 4096
    uint32_t height = 0; // 1 to 4096
    uint32_t page_count = 0; // at least 1
};

template<class T> using PdfResult = std::expected<T, PlatformError>;

struct PageSize {
    float width = 0;
    float height = 0;
};

// An open document, as the renderer gives it.
class PdfDocumentPages {
public:
    virtual ~PdfDocumentPages() = default;
    virtual PdfResult<uint32_t> page_count() = 0;
    virtual PdfResult<PageSize> page_size(uint32_t index) = 0;
    // The page drawn at exactly this size, as the renderer encodes it (PNG).
    virtual PdfResult<std::vector<uint8_t>> render(uint32_t index, uint32_t width, uint32_t height) = 0;
};

// Opens documents; the system's renderer, or a fake in tests.
class PdfRenderer {
public:
    virtual ~PdfRenderer() = default;
    virtual PdfResult<std::unique_ptr<PdfDocumentPages>> open(std::string_view path) = 0;
};

// Windows' own renderer (Windows.Data.Pdf); every call fails with the system's error where it
// is missing.
PdfRenderer& system_pdf_renderer();

// Page `index` (an index past the end gives the last page) fitted into the box. A document
// without pages is Unsupported; rendered bytes that do not decode are an Io error.
PdfResult<RenderedPage> render_pdf_page(std::string_view path, uint32_t index, uint32_t box_width, uint32_t box_height);
PdfResult<RenderedPage> render_pdf_page(
    PdfRenderer& renderer, std::string_view path, uint32_t index, uint32_t box_width, uint32_t box_height);

// The picture size of a page scaled to fit the box (small pages are scaled up), each side within
// 1 to 4096.
std::pair<uint32_t, uint32_t> fit_page_size(
    float page_width, float page_height, uint32_t box_width, uint32_t box_height);

// Decodes a picture (its format recognised from the bytes) into RGBA.
struct DecodedPicture {
    std::vector<uint8_t> pixels;
    uint32_t width = 0;
    uint32_t height = 0;
};
PdfResult<DecodedPicture> decode_picture_rgba(std::vector<uint8_t> const& bytes);

} // namespace vumo::windows
