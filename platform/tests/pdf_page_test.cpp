#include "platform/windows/pdf/pdf_page.h"

#include "platform/com_ptr.h"
#include "platform/windows/pdf/winrt_iid.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <wincodec.h>

#include <map>

namespace vumo::windows {
namespace {

// A PNG of the given size and colour, made by the system's encoder.
std::vector<uint8_t> encode_png(uint32_t width, uint32_t height, uint32_t rgba);

std::vector<uint8_t> png(uint32_t width, uint32_t height, uint32_t rgba)
{
    HRESULT const apartment = CoInitializeEx(nullptr, COINIT_MULTITHREADED); // or the thread's own
    auto bytes = encode_png(width, height, rgba);
    if (SUCCEEDED(apartment))
        CoUninitialize();
    return bytes;
}

std::vector<uint8_t> encode_png(uint32_t width, uint32_t height, uint32_t rgba)
{
    ComPtr<IWICImagingFactory> wic;
    EXPECT_TRUE(SUCCEEDED(CoCreateInstance(
        CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory, wic.put_void())));
    ComPtr<IStream> stream;
    EXPECT_TRUE(SUCCEEDED(CreateStreamOnHGlobal(nullptr, TRUE, stream.put())));
    ComPtr<IWICBitmapEncoder> encoder;
    wic->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.put());
    encoder->Initialize(stream.get(), WICBitmapEncoderNoCache);
    ComPtr<IWICBitmapFrameEncode> frame;
    encoder->CreateNewFrame(frame.put(), nullptr);
    frame->Initialize(nullptr);
    frame->SetSize(width, height);
    WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
    frame->SetPixelFormat(&format);
    uint8_t const bgra[4] = { uint8_t(rgba >> 8), uint8_t(rgba >> 16), uint8_t(rgba >> 24), uint8_t(rgba) };
    std::vector<uint8_t> pixels;
    for (uint32_t i = 0; i < width * height; ++i)
        pixels.insert(pixels.end(), bgra, bgra + 4);
    frame->WritePixels(height, width * 4, static_cast<UINT>(pixels.size()), pixels.data());
    frame->Commit();
    encoder->Commit();
    STATSTG stat {};
    stream->Stat(&stat, STATFLAG_NONAME);
    std::vector<uint8_t> bytes(static_cast<size_t>(stat.cbSize.QuadPart));
    LARGE_INTEGER zero {};
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    ULONG read = 0;
    stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read);
    return bytes;
}

class FakeDocument final : public PdfDocumentPages {
public:
    std::vector<PageSize> pages;
    std::vector<uint8_t> encoded;
    std::vector<std::tuple<uint32_t, uint32_t, uint32_t>>* renders = nullptr;

    PdfResult<uint32_t> page_count() override { return static_cast<uint32_t>(pages.size()); }
    PdfResult<PageSize> page_size(uint32_t index) override { return pages.at(index); }
    PdfResult<std::vector<uint8_t>> render(uint32_t index, uint32_t width, uint32_t height) override
    {
        renders->emplace_back(index, width, height);
        return encoded;
    }
};

class FakeRenderer final : public PdfRenderer {
public:
    std::map<std::string, std::pair<std::vector<PageSize>, std::vector<uint8_t>>> files;
    std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> renders;

    PdfResult<std::unique_ptr<PdfDocumentPages>> open(std::string_view path) override
    {
        auto const found = files.find(std::string(path));
        if (found == files.end())
            return std::unexpected(PlatformError::os(os_error_from_win32(2)));
        auto document = std::make_unique<FakeDocument>();
        document->pages = found->second.first;
        document->encoded = found->second.second;
        document->renders = &renders;
        return document;
    }
};

TEST(PdfPage, PictureSizeFitsTheBox)
{
    struct {
        float page_w, page_h;
        uint32_t box_w, box_h;
        uint32_t width, height;
    } const cases[] = {
        { 612, 792, 256, 256, 198, 256 }, { 612, 792, 0, 0, 1, 1 }, { 500, 500, 10000, 10000, 4096, 4096 },
        { 0, 0, 300, 200, 200, 200 }, // a page of no size counts as 1 × 1 and fills the box
        { 10, 20, 100, 100, 50, 100 }, // small pages are scaled up
        { 1, 100000, 4096, 4096, 1, 4096 }, { 3, 2, 5, 5, 5, 3 }, // 3.33 rounds to 3
        { 2, 1, 5, 5, 5, 3 }, // 2.5 rounds away from zero
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.page_w << "x" << c.page_h << " in " << c.box_w << "x" << c.box_h);
        EXPECT_EQ(fit_page_size(c.page_w, c.page_h, c.box_w, c.box_h), std::pair(c.width, c.height));
    }
}

TEST(PdfPage, PagesPastTheEndGiveTheLastAndBrokenInputGivesItsError)
{
    FakeRenderer renderer;
    renderer.files["three.pdf"] = { { { 100, 100 }, { 100, 100 }, { 200, 100 } }, png(64, 32, 0xFF0000FF) };
    renderer.files["empty.pdf"] = { {}, {} };
    renderer.files["garbled.pdf"] = { { { 100, 100 } }, { 1, 2, 3, 4, 5 } };

    auto const page = render_pdf_page(renderer, "three.pdf", 7, 64, 64);
    ASSERT_TRUE(page) << page.error().to_string();
    EXPECT_EQ(renderer.renders, (std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> { { 2, 64, 32 } }));
    EXPECT_EQ(page->page_count, 3u);
    EXPECT_EQ(page->width, 64u);
    EXPECT_EQ(page->height, 32u);
    ASSERT_EQ(page->pixels.size(), 64u * 32 * 4);
    EXPECT_EQ(page->pixels[0], 0xFF); // red, in RGBA order
    EXPECT_EQ(page->pixels[1], 0x00);
    EXPECT_EQ(page->pixels[3], 0xFF);

    auto const empty = render_pdf_page(renderer, "empty.pdf", 0, 64, 64);
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error().kind(), PlatformError::Kind::Unsupported);
    EXPECT_EQ(empty.error().to_string(), "not supported");

    auto const garbled = render_pdf_page(renderer, "garbled.pdf", 0, 64, 64);
    ASSERT_FALSE(garbled);
    EXPECT_EQ(garbled.error().kind(), PlatformError::Kind::Io);

    auto const missing = render_pdf_page(renderer, "missing.pdf", 0, 64, 64);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind(), PlatformError::Kind::Os);
}

TEST(PdfPage, TheSystemRendererFailsCleanlyWhereItIsMissing)
{
    // Windows carries the renderer; elsewhere (Wine) every step must end in an error, not a crash.
    auto const page = render_pdf_page("C:\\does-not-exist.pdf", 0, 100, 100);
    ASSERT_FALSE(page);
    EXPECT_FALSE(page.error().to_string().empty());
    std::printf("the system PDF renderer here: %s\n", page.error().to_string().c_str());
}

TEST(PdfPage, GenericInterfaceIdsFollowFromTheirSignatures)
{
    // Ids the system's headers declare for two instances, derived here from their signatures.
    auto const operation = parameterized_interface_id("pinterface({9fc2b0bb-e446-44e2-aa61-9cab8f636af2};b1)");
    EXPECT_EQ(
        operation, (GuidParts { 0xCDB5EFB3, 0x5788, 0x509D, { 0x9B, 0xE1, 0x71, 0xCC, 0xB8, 0xA3, 0x36, 0x2A } }));
    auto const handler = parameterized_interface_id("pinterface({fcdcf02c-e5d8-4478-915a-4d90b74b83a5};b1)");
    EXPECT_EQ(handler, (GuidParts { 0xC1D3D1A2, 0xAE17, 0x5A5F, { 0xB5, 0xA2, 0xBD, 0xCC, 0x88, 0x44, 0x88, 0x9A } }));
    auto const digest = sha1("abc");
    EXPECT_EQ(digest[0], 0xA9);
    EXPECT_EQ(digest[19], 0x9D);
}

} // namespace
} // namespace vumo::windows
