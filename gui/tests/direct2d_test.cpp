// Drawing into a WIC bitmap with Direct2D and DirectWrite, then reading the pixels back: the way
// to see what shapes and text really produce without a screen.

#include "platform/com_ptr.h"
#include "platform/windows/graphics_dlls.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <d2d1.h>
#include <dwrite.h>
#include <objbase.h>
#include <wincodec.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace vumo {
namespace {

UINT const g_width = 200;
UINT const g_height = 80;

struct Pixel {
    uint8_t b;
    uint8_t g;
    uint8_t r;
    uint8_t a;

    friend bool operator==(Pixel const&, Pixel const&) = default;
    friend void PrintTo(Pixel const& p, std::ostream* out)
    {
        *out << fmt::format("rgba({}, {}, {}, {})", p.r, p.g, p.b, p.a);
    }
};

Pixel const g_white { 255, 255, 255, 255 };
// Channel values that are exact in eight bits (0.2, 0.4, 0.6 of 255), so the fill needs no rounding
// tolerance.
Pixel const g_fill { 153, 102, 51, 255 };
// Text is black, so glyph stems fall well below this in every channel, while white and the fill
// colour (its blue is 153) stay above it.
uint8_t const g_dark_threshold = 96;

bool is_dark(Pixel p) { return p.r < g_dark_threshold && p.g < g_dark_threshold && p.b < g_dark_threshold; }

struct Box {
    UINT left;
    UINT top;
    UINT right; // exclusive
    UINT bottom; // exclusive
};

std::string hex(HRESULT hr) { return fmt::format("0x{:08x}", static_cast<uint32_t>(hr)); }

// A 200x80 premultiplied BGRA bitmap with a software Direct2D target on it, cleared to white.
class Direct2DOffscreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(m_com.result())) << "CoInitializeEx: " << hex(m_com.result());

        HRESULT hr = CoCreateInstance(
            CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory, m_wic.put_void());
        ASSERT_EQ(hr, S_OK) << "WIC factory: " << hex(hr);
        hr = m_wic->CreateBitmap(
            g_width, g_height, GUID_WICPixelFormat32bppPBGRA, WICBitmapCacheOnLoad, m_bitmap.put());
        ASSERT_EQ(hr, S_OK) << "CreateBitmap: " << hex(hr);

        hr = windows::create_d2d_factory(
            D2D1_FACTORY_TYPE_SINGLE_THREADED, __uuidof(ID2D1Factory), nullptr, m_d2d.put_void());
        ASSERT_EQ(hr, S_OK) << "D2D1CreateFactory: " << hex(hr);
        auto const properties = D2D1::RenderTargetProperties(D2D1_RENDER_TARGET_TYPE_SOFTWARE,
            D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED));
        hr = m_d2d->CreateWicBitmapRenderTarget(m_bitmap.get(), properties, m_target.put());
        ASSERT_EQ(hr, S_OK) << "CreateWicBitmapRenderTarget: " << hex(hr);

        hr = DWriteCreateFactory(
            DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory), reinterpret_cast<IUnknown**>(m_dwrite.put()));
        ASSERT_EQ(hr, S_OK) << "DWriteCreateFactory: " << hex(hr);

        m_target->BeginDraw();
        m_target->Clear(D2D1::ColorF(D2D1::ColorF::White));
    }

    ComPtr<ID2D1SolidColorBrush> brush(D2D1_COLOR_F colour)
    {
        ComPtr<ID2D1SolidColorBrush> result;
        HRESULT const hr = m_target->CreateSolidColorBrush(colour, result.put());
        EXPECT_EQ(hr, S_OK) << "CreateSolidColorBrush: " << hex(hr);
        return result;
    }

    // Ends drawing and copies the bitmap out, row by row, honouring the lock's stride.
    void finish()
    {
        HRESULT hr = m_target->EndDraw();
        ASSERT_EQ(hr, S_OK) << "EndDraw: " << hex(hr);

        WICRect const whole { 0, 0, static_cast<INT>(g_width), static_cast<INT>(g_height) };
        ComPtr<IWICBitmapLock> lock;
        hr = m_bitmap->Lock(&whole, WICBitmapLockRead, lock.put());
        ASSERT_EQ(hr, S_OK) << "IWICBitmap::Lock: " << hex(hr);
        UINT stride = 0;
        UINT size = 0;
        BYTE* data = nullptr;
        ASSERT_EQ(lock->GetStride(&stride), S_OK);
        ASSERT_EQ(lock->GetDataPointer(&size, &data), S_OK);
        ASSERT_GE(stride, g_width * sizeof(Pixel));
        ASSERT_GE(size, stride * (g_height - 1) + g_width * sizeof(Pixel));

        m_pixels.resize(g_width * g_height);
        for (UINT y = 0; y < g_height; ++y)
            memcpy(&m_pixels[y * g_width], data + y * stride, g_width * sizeof(Pixel));
    }

    Pixel at(UINT x, UINT y) const { return m_pixels.at(y * g_width + x); }

    struct Found {
        Pixel pixel;
        UINT x;
        UINT y;
    };
    // The pixel of the box with the smallest brightest channel, for reporting what was there.
    Found darkest_in(Box box) const
    {
        Found best { at(box.left, box.top), box.left, box.top };
        auto const level = [](Pixel p) { return std::max({ p.r, p.g, p.b }); };
        for (UINT y = box.top; y < box.bottom; ++y) {
            for (UINT x = box.left; x < box.right; ++x) {
                if (level(at(x, y)) < level(best.pixel))
                    best = { at(x, y), x, y };
            }
        }
        return best;
    }

    ComApartment m_com;
    ComPtr<IWICImagingFactory> m_wic;
    ComPtr<IWICBitmap> m_bitmap;
    ComPtr<ID2D1Factory> m_d2d;
    ComPtr<ID2D1RenderTarget> m_target;
    ComPtr<IDWriteFactory> m_dwrite;
    std::vector<Pixel> m_pixels;
};

TEST_F(Direct2DOffscreen, RoundedRectangleFillsItsInsideButNotItsCorners)
{
    auto const fill = brush(D2D1::ColorF(0.2f, 0.4f, 0.6f));
    ASSERT_TRUE(fill);
    // From (20, 10) to (120, 60) with a 12 px radius: the pixel at (21, 11) is about 15 px from the
    // centre of the top-left corner's arc at (32, 22), so nothing of the shape touches it.
    m_target->FillRoundedRectangle(D2D1::RoundedRect(D2D1::RectF(20, 10, 120, 60), 12, 12), fill.get());
    ASSERT_NO_FATAL_FAILURE(finish());

    struct {
        char const* where;
        UINT x;
        UINT y;
        Pixel expect;
    } const cases[] = {
        { "centre", 70, 35, g_fill },
        { "near the left edge, halfway down", 21, 35, g_fill },
        { "near the top edge, halfway along", 70, 11, g_fill },
        { "just inside the bottom-right edges, past the arc", 118, 47, g_fill },
        { "top-left corner of the bounding box", 21, 11, g_white },
        { "bottom-right corner of the bounding box", 118, 58, g_white },
        { "left of the shape", 10, 35, g_white },
        { "below the shape", 70, 70, g_white },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(fmt::format("{} ({}, {})", c.where, c.x, c.y));
        EXPECT_EQ(at(c.x, c.y), c.expect);
    }
}

TEST_F(Direct2DOffscreen, TextLeavesDarkPixelsOnlyWhereItIsDrawn)
{
    // Wine has none of the Windows UI fonts, and a format in a missing family is accepted but draws
    // nothing, with every call reporting success. So pick a family the system collection holds.
    ComPtr<IDWriteFontCollection> fonts;
    ASSERT_EQ(m_dwrite->GetSystemFontCollection(fonts.put(), FALSE), S_OK);
    std::optional<wchar_t const*> family;
    for (wchar_t const* candidate : { L"DejaVu Sans", L"Noto Sans", L"Segoe UI" }) {
        UINT32 index = 0;
        BOOL exists = FALSE;
        if (SUCCEEDED(fonts->FindFamilyName(candidate, &index, &exists)) && exists) {
            family = candidate;
            break;
        }
    }
    ASSERT_TRUE(family) << "none of DejaVu Sans, Noto Sans or Segoe UI is installed; " << fonts->GetFontFamilyCount()
                        << " families are";

    ComPtr<IDWriteTextFormat> format;
    HRESULT const hr = m_dwrite->CreateTextFormat(*family, nullptr, DWRITE_FONT_WEIGHT_BOLD, DWRITE_FONT_STYLE_NORMAL,
        DWRITE_FONT_STRETCH_NORMAL, 20.0f, L"en-us", format.put());
    ASSERT_EQ(hr, S_OK) << "CreateTextFormat: " << hex(hr);

    auto const black = brush(D2D1::ColorF(D2D1::ColorF::Black));
    ASSERT_TRUE(black);
    // Grayscale keeps glyph edges neutral grey instead of ClearType's coloured fringes.
    m_target->SetTextAntialiasMode(D2D1_TEXT_ANTIALIAS_MODE_GRAYSCALE);
    std::wstring_view const text = L"Vumo";
    Box const text_box { 10, 10, 190, 40 };
    m_target->DrawText(text.data(), static_cast<UINT32>(text.size()), format.get(),
        D2D1::RectF(text_box.left, text_box.top, text_box.right, text_box.bottom), black.get());
    ASSERT_NO_FATAL_FAILURE(finish());

    auto const inside = darkest_in(text_box);
    EXPECT_TRUE(is_dark(inside.pixel)) << "darkest pixel of the text box is " << ::testing::PrintToString(inside.pixel)
                                       << " at (" << inside.x << ", " << inside.y << ")";
    // A 20 px line starting at y 10 ends well above y 50, so the strip below stays untouched.
    auto const below = darkest_in({ 0, 50, g_width, g_height });
    EXPECT_EQ(below.pixel, g_white) << "at (" << below.x << ", " << below.y << ")";
}

} // namespace
} // namespace vumo
