#include "platform/com_ptr.h"
#include "platform/windows/wic_picture.h"

#include <windows.h>

#include <wincodec.h>

#include <optional>

namespace vumo {

struct WicPicture::Impl {
    // Declared first, left last: the interfaces below are released inside the apartment.
    ComApartment apartment { Apartment::MultiThreaded };
    ComPtr<IWICImagingFactory> factory;
    ComPtr<IWICStream> stream;
    ComPtr<IWICBitmapDecoder> decoder;
    ComPtr<IWICBitmapFrameDecode> frame;
    WicPictureFacts facts;
};

namespace {

Error failed(HRESULT hr, char const* what) { return Error::from_hresult(hr, what); }

uint32_t bytes_per_pixel_of(IWICImagingFactory* factory, WICPixelFormatGUID const& format)
{
    ComPtr<IWICComponentInfo> info;
    if (FAILED(factory->CreateComponentInfo(format, info.put())))
        return 4;
    auto pixel_info = info.as<IWICPixelFormatInfo2>();
    if (!pixel_info)
        return 4;
    WICPixelFormatNumericRepresentation representation {};
    if (SUCCEEDED((*pixel_info)->GetNumericRepresentation(&representation))
        && representation == WICPixelFormatNumericRepresentationIndexed)
        return 4;
    UINT bits = 0;
    if (FAILED((*pixel_info)->GetBitsPerPixel(&bits)) || bits == 0)
        return 4;
    return (bits + 7) / 8;
}

} // namespace

WicPicture::WicPicture(std::unique_ptr<Impl> impl)
    : m_impl(std::move(impl))
{
}
WicPicture::WicPicture(WicPicture&&) noexcept = default;
WicPicture& WicPicture::operator=(WicPicture&&) noexcept = default;
WicPicture::~WicPicture() = default;

WicPictureFacts const& WicPicture::facts() const { return m_impl->facts; }

Result<WicPicture> WicPicture::open(std::span<uint8_t const> bytes)
{
    auto impl = std::make_unique<Impl>();
    if (!impl->apartment.usable())
        return failed(impl->apartment.result(), "CoInitializeEx");
    if (bytes.size() > 0xFFFFFFFFu)
        return Error::from_kind(ErrorKind::Unsupported, "the picture is too large to decode");
    if (HRESULT const hr = CoCreateInstance(
            CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory, impl->factory.put_void());
        FAILED(hr))
        return failed(hr, "create the picture decoder");
    if (HRESULT const hr = impl->factory->CreateStream(impl->stream.put()); FAILED(hr))
        return failed(hr, "create a picture stream");
    if (HRESULT const hr
        = impl->stream->InitializeFromMemory(const_cast<BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()));
        FAILED(hr))
        return failed(hr, "read the picture");
    if (HRESULT const hr = impl->factory->CreateDecoderFromStream(
            impl->stream.get(), nullptr, WICDecodeMetadataCacheOnDemand, impl->decoder.put());
        FAILED(hr))
        return failed(hr, "decode the picture");
    if (HRESULT const hr = impl->decoder->GetFrame(0, impl->frame.put()); FAILED(hr))
        return failed(hr, "decode the picture");
    UINT width = 0;
    UINT height = 0;
    if (HRESULT const hr = impl->frame->GetSize(&width, &height); FAILED(hr))
        return failed(hr, "decode the picture");
    if (width == 0 || height == 0)
        return Error::from_kind(ErrorKind::InvalidInput, "the picture has no size");
    WICPixelFormatGUID format {};
    uint32_t bytes_per_pixel = 4;
    if (SUCCEEDED(impl->frame->GetPixelFormat(&format)))
        bytes_per_pixel = bytes_per_pixel_of(impl->factory.get(), format);
    impl->facts = { width, height, bytes_per_pixel };
    return WicPicture(std::move(impl));
}

Result<RgbaPicture> WicPicture::decode(uint32_t width, uint32_t height)
{
    auto& impl = *m_impl;
    if (width == 0 || height == 0)
        return Error::from_kind(ErrorKind::InvalidInput, "the picture has no size");
    if (uint64_t { width } * height * 4 > 0x7FFFFFFFu)
        return Error::from_kind(ErrorKind::Unsupported, "the picture is too large to decode");
    ComPtr<IWICBitmapSource> source = impl.frame.as<IWICBitmapSource>().value_or(nullptr);
    if (!source)
        return Error::from_kind(ErrorKind::Other, "the picture's frame has no pixels");
    if (width != impl.facts.width || height != impl.facts.height) {
        ComPtr<IWICBitmapScaler> scaler;
        if (HRESULT const hr = impl.factory->CreateBitmapScaler(scaler.put()); FAILED(hr))
            return failed(hr, "scale the picture");
        if (HRESULT const hr = scaler->Initialize(source.get(), width, height, WICBitmapInterpolationModeFant);
            FAILED(hr))
            return failed(hr, "scale the picture");
        source = scaler.as<IWICBitmapSource>().value_or(nullptr);
    }
    ComPtr<IWICFormatConverter> converter;
    if (HRESULT const hr = impl.factory->CreateFormatConverter(converter.put()); FAILED(hr))
        return failed(hr, "convert the picture");
    if (HRESULT const hr = converter->Initialize(source.get(), GUID_WICPixelFormat32bppRGBA, WICBitmapDitherTypeNone,
            nullptr, 0.0, WICBitmapPaletteTypeCustom);
        FAILED(hr))
        return failed(hr, "convert the picture");
    RgbaPicture picture { std::vector<uint8_t>(size_t(width) * height * 4), width, height };
    if (HRESULT const hr
        = converter->CopyPixels(nullptr, width * 4, static_cast<UINT>(picture.rgba.size()), picture.rgba.data());
        FAILED(hr))
        return failed(hr, "convert the picture");
    return picture;
}

Result<RgbaPicture> decode_picture_rgba(std::span<uint8_t const> bytes)
{
    auto picture = WicPicture::open(bytes);
    if (!picture)
        return picture.error();
    auto const facts = picture->facts();
    return picture->decode(facts.width, facts.height);
}

} // namespace vumo
