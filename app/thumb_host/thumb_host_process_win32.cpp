#include "app/host_pipes.h"
#include "app/thumb_host/thumb_host_process.h"
#include "platform/com_ptr.h"
#include "platform/handle.h"
#include "platform/utf.h"
#include "platform/windows/bitmap_pixels.h"
#include "platform/windows/pdf.h"
#include "platform/windows/string_property.h"

#include <windows.h>

#include <propkey.h>
#include <propvarutil.h>
#include <shlobj.h>
#include <shobjidl.h>

namespace vumo::app {

namespace {

std::optional<RgbaPicture> image_of(IShellItemImageFactory* factory, uint32_t side, SIIGBF flags)
{
    HBITMAP bitmap = nullptr;
    if (FAILED(factory->GetImage(SIZE { static_cast<LONG>(side), static_cast<LONG>(side) }, flags, &bitmap)) || !bitmap)
        return std::nullopt;
    UniqueGdiObject owner(bitmap);
    return hbitmap_to_rgba(bitmap);
}

// A property read as a number; 0 when it is missing or is no number.
template<class T> T property(IPropertyStore* store, PROPERTYKEY const& key)
{
    windows::ReceivedProperty value;
    if (FAILED(store->GetValue(key, value.put())))
        return 0;
    T number = 0;
    HRESULT converted;
    if constexpr (sizeof(T) == 8) {
        ULONGLONG wide = 0;
        converted = PropVariantToUInt64(value.get(), &wide);
        number = wide;
    } else {
        ULONG narrow = 0;
        converted = PropVariantToUInt32(value.get(), &narrow);
        number = narrow;
    }
    return SUCCEEDED(converted) ? number : 0;
}

class SystemThumbHostServices final : public ThumbHostServices {
public:
    std::optional<RgbaPicture> video(std::string_view path, uint32_t max_side) override
    {
        // Each request runs in a single-threaded apartment of its own.
        ComApartment const apartment(Apartment::SingleThreaded);
        if (!apartment.usable() || max_side > 2'147'483'647)
            return std::nullopt;
        ComPtr<IShellItemImageFactory> factory;
        if (FAILED(SHCreateItemFromParsingName(
                to_wide_nul(path).c_str(), nullptr, IID_IShellItemImageFactory, factory.put_void())))
            return std::nullopt;
        // A thumbnail the shell already holds first; only then let the handler make one.
        if (auto picture = image_of(factory.get(), max_side, SIIGBF_THUMBNAILONLY | SIIGBF_INCACHEONLY))
            return picture;
        return image_of(factory.get(), max_side, SIIGBF_THUMBNAILONLY);
    }

    std::optional<RgbaPicture> pdf(std::string_view path, uint32_t max_side) override
    {
        auto page = render_pdf_page(path, 0, max_side, max_side);
        if (!page)
            return std::nullopt;
        return RgbaPicture { std::move(page->pixels), page->width, page->height };
    }

    std::optional<core::thumb_host::MediaDetails> details(std::string_view path) override
    {
        // Each request runs in a single-threaded apartment of its own.
        ComApartment const apartment(Apartment::SingleThreaded);
        if (!apartment.usable())
            return std::nullopt;
        ComPtr<IPropertyStore> store;
        if (FAILED(SHGetPropertyStoreFromParsingName(
                to_wide_nul(path).c_str(), nullptr, GPS_DEFAULT, IID_IPropertyStore, store.put_void())))
            return std::nullopt;
        uint64_t const duration = property<uint64_t>(store.get(), PKEY_Media_Duration);
        // Later choices are read only when the earlier ones give nothing.
        uint32_t total = property<uint32_t>(store.get(), PKEY_Video_TotalBitrate);
        uint32_t const encoding = total ? 0 : property<uint32_t>(store.get(), PKEY_Video_EncodingBitrate);
        uint32_t const audio = total || encoding ? 0 : property<uint32_t>(store.get(), PKEY_Audio_EncodingBitrate);
        uint32_t const width = property<uint32_t>(store.get(), PKEY_Video_FrameWidth);
        uint32_t const height = property<uint32_t>(store.get(), PKEY_Video_FrameHeight);
        return media_details_from(duration, total, encoding, audio, width, height);
    }
};

} // namespace

void run_thumb_host()
{
    SystemThumbHostServices services;
    serve_thumb_requests(standard_input_lines(), write_standard_output_line, services);
}

} // namespace vumo::app
