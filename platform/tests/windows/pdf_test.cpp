#include "platform/windows/pdf.h"

#include "platform/com_ptr.h"
#include "platform/testing/temp_dir.h"
#include "platform/windows/wic_picture.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <objbase.h>

using namespace vumo;

namespace {

// A document of a given page count whose pages all have one size; it writes down what it was
// asked and hands back fixed bytes.
class FakePdfEngine final : public PdfEngine {
public:
    uint32_t pages = 3;
    PageSize size { 612, 792 };
    std::optional<Error> open_error;
    std::vector<uint32_t> sized, rendered;
    std::optional<PictureSize> render_size;

    Result<uint32_t> open(std::string_view) override
    {
        if (open_error)
            return std::unexpected(*open_error);
        return pages;
    }
    Result<PageSize> page_size(uint32_t index) override
    {
        sized.push_back(index);
        return size;
    }
    Result<std::vector<uint8_t>> render(uint32_t index, PictureSize picture) override
    {
        rendered.push_back(index);
        render_size = picture;
        return std::vector<uint8_t> { 1, 2, 3 };
    }
};

Result<RgbaPicture> decode_as_one_pixel(std::span<uint8_t const> bytes)
{
    if (bytes.size() != 3)
        return std::unexpected(Error::from_kind(ErrorKind::InvalidInput, "not a picture"));
    return RgbaPicture { { 9, 9, 9, 255 }, 1, 1 };
}

// A PNG of two pixels: opaque red, then blue at half opacity.
constexpr uint8_t two_pixels_png[]
    = { 0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
          0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0xF4, 0x22, 0x7F, 0x8A, 0x00, 0x00, 0x00,
          0x0E, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0x00, 0x42, 0x0D, 0x00, 0x0F, 0x7A, 0x03,
          0x7E, 0x77, 0xE9, 0x7F, 0x97, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82 };

} // namespace

TEST(Pdf, FitsPagesIntoTheBox)
{
    struct {
        double page_width, page_height;
        uint32_t box_width, box_height;
        PictureSize expect;
    } const cases[] = {
        { 612, 792, 256, 256, { 198, 256 } },
        { 612, 792, 0, 0, { 1, 1 } },
        { 500, 500, 10000, 10000, { 4096, 4096 } },
        // A page of zero size counts as 1 × 1 and fills the box.
        { 0, 0, 300, 200, { 200, 200 } },
        // Small pages grow.
        { 100, 50, 400, 400, { 400, 200 } },
        // A sliver keeps at least one pixel.
        { 10000, 1, 100, 100, { 100, 1 } },
        { 1, 1e9, 4096, 4096, { 1, 4096 } },
        // Halves round away from zero: 3 × 0.5.
        { 3, 2, 2, 1, { 2, 1 } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(
            testing::Message() << c.page_width << "x" << c.page_height << " in " << c.box_width << "x" << c.box_height);
        EXPECT_EQ(fit_page_size(c.page_width, c.page_height, c.box_width, c.box_height), c.expect);
    }
}

TEST(Pdf, RendersTheLastPageForAnIndexPastTheEnd)
{
    FakePdfEngine engine;
    auto const page = render_pdf_page_with(engine, decode_as_one_pixel, "doc.pdf", 7, 256, 256);
    ASSERT_TRUE(page) << page.error().to_string();
    EXPECT_EQ(engine.sized, std::vector<uint32_t> { 2 });
    EXPECT_EQ(engine.rendered, std::vector<uint32_t> { 2 });
    EXPECT_EQ(engine.render_size, (PictureSize { 198, 256 }));
    EXPECT_EQ(page->page_count, 3u);
    // The picture's own size counts, not the one asked for.
    EXPECT_EQ(page->width, 1u);
    EXPECT_EQ(page->pixels.size(), 4u);
}

TEST(Pdf, FailuresKeepTheirKind)
{
    FakePdfEngine empty;
    empty.pages = 0;
    auto const none = render_pdf_page_with(empty, decode_as_one_pixel, "empty.pdf", 0, 10, 10);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().kind(), ErrorKind::Unsupported);
    EXPECT_EQ(none.error().to_string(), "not supported");
    EXPECT_TRUE(empty.sized.empty());

    FakePdfEngine locked;
    locked.open_error = Error::from_hresult(static_cast<int32_t>(0x80070005), "Access is denied.");
    auto const denied = render_pdf_page_with(locked, decode_as_one_pixel, "locked.pdf", 0, 10, 10);
    ASSERT_FALSE(denied);
    EXPECT_EQ(denied.error(), *locked.open_error);

    FakePdfEngine engine;
    auto const undecodable = render_pdf_page_with(
        engine, [](std::span<uint8_t const> bytes) { return decode_as_one_pixel(bytes.first(1)); }, "a.pdf", 0, 10, 10);
    ASSERT_FALSE(undecodable);
    EXPECT_EQ(undecodable.error().kind(), ErrorKind::InvalidInput);
}

TEST(Pdf, DecodesPicturesToRgba)
{
    ComApartment const apartment(Apartment::MultiThreaded);
    auto const picture = decode_picture_rgba(two_pixels_png);
    ASSERT_TRUE(picture) << picture.error().to_string();
    EXPECT_EQ(picture->width, 2u);
    EXPECT_EQ(picture->height, 1u);
    EXPECT_EQ(picture->rgba, (std::vector<uint8_t> { 255, 0, 0, 255, 0, 0, 255, 128 }));
    uint8_t const broken[] = { 0x89, 0x50, 0x4E, 0x47, 0x00 };
    EXPECT_FALSE(decode_picture_rgba(broken));
}

// Wine has no PDF renderer: the call fails with the system's error instead of a picture.
TEST(Pdf, WithoutTheRendererTheSystemErrorComesBack)
{
    test::TempDir dir;
    dir.write_file("a.pdf", "%PDF-1.4\n");
    auto const page = render_pdf_page(dir.join("a.pdf"), 0, 100, 100);
    ASSERT_FALSE(page);
    EXPECT_EQ(page.error().kind(), ErrorKind::Os);
    EXPECT_LT(page.error().code(), 0);
}
