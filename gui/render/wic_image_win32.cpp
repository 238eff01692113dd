#include "gui/render/wic_image.h"
#include "platform/com_ptr.h"
#include "platform/handle.h"
#include "platform/utf.h"

#include <windows.h>

#include <objbase.h>
#include <wincodec.h>

#include <cstring>
#include <string>

namespace vumo::gui {

namespace {

Result<ComPtr<IWICImagingFactory>> wic_factory()
{
    ComPtr<IWICImagingFactory> factory;
    HRESULT const hr = CoCreateInstance(
        CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory, factory.put_void());
    if (FAILED(hr))
        return Error::from_hresult(hr, "create the WIC imaging factory");
    return factory;
}

Result<RasterImage> decode_with(IWICImagingFactory* factory, IWICBitmapDecoder* decoder)
{
    UINT frames = 0;
    HRESULT hr = decoder->GetFrameCount(&frames);
    if (FAILED(hr) || frames == 0)
        return Error::from_kind(ErrorKind::InvalidInput, "image: no frame to decode");
    UINT chosen = 0;
    GUID container {};
    if (SUCCEEDED(decoder->GetContainerFormat(&container)) && container == GUID_ContainerFormatIco) {
        // An icon file holds one picture per size: the largest shows the most.
        uint64_t best = 0;
        for (UINT i = 0; i < frames; ++i) {
            ComPtr<IWICBitmapFrameDecode> frame;
            UINT w = 0;
            UINT h = 0;
            if (SUCCEEDED(decoder->GetFrame(i, frame.put())) && SUCCEEDED(frame->GetSize(&w, &h))
                && uint64_t(w) * h > best) {
                best = uint64_t(w) * h;
                chosen = i;
            }
        }
    }
    ComPtr<IWICBitmapFrameDecode> frame;
    if (FAILED(hr = decoder->GetFrame(chosen, frame.put())))
        return Error::from_hresult(hr, "IWICBitmapDecoder::GetFrame");
    UINT width = 0;
    UINT height = 0;
    if (FAILED(hr = frame->GetSize(&width, &height)))
        return Error::from_hresult(hr, "IWICBitmapFrameDecode::GetSize");
    if (width == 0 || height == 0)
        return Error::from_kind(ErrorKind::InvalidInput, "image: empty picture");
    if (uint64_t(width) * height > max_decoded_pixels)
        return Error::from_kind(ErrorKind::InvalidInput, "image: too large to decode");

    ComPtr<IWICFormatConverter> converter;
    if (FAILED(hr = factory->CreateFormatConverter(converter.put())))
        return Error::from_hresult(hr, "IWICImagingFactory::CreateFormatConverter");
    hr = converter->Initialize(
        frame.get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0, WICBitmapPaletteTypeCustom);
    if (FAILED(hr))
        return Error::from_hresult(hr, "IWICFormatConverter::Initialize");
    RasterImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(image.stride() * height);
    hr = converter->CopyPixels(
        nullptr, static_cast<UINT>(image.stride()), static_cast<UINT>(image.pixels.size()), image.pixels.data());
    if (FAILED(hr))
        return Error::from_hresult(hr, "IWICFormatConverter::CopyPixels");
    return image;
}

} // namespace

Result<RasterImage> decode_image(std::span<uint8_t const> bytes)
{
    if (bytes.empty())
        return Error::from_kind(ErrorKind::InvalidInput, "image: no data");
    if (bytes.size() > UINT32_MAX)
        return Error::from_kind(ErrorKind::InvalidInput, "image: too large to decode");
    // Image work often runs on pool threads that have no apartment yet.
    ComApartment const com(Apartment::MultiThreaded);
    auto factory = VUMO_TRY(wic_factory());
    ComPtr<IWICStream> stream;
    HRESULT hr = factory->CreateStream(stream.put());
    if (FAILED(hr))
        return Error::from_hresult(hr, "IWICImagingFactory::CreateStream");
    // The stream reads the caller's bytes in place; they outlive the decoder, which dies here.
    hr = stream->InitializeFromMemory(const_cast<BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()));
    if (FAILED(hr))
        return Error::from_hresult(hr, "IWICStream::InitializeFromMemory");
    ComPtr<IWICBitmapDecoder> decoder;
    hr = factory->CreateDecoderFromStream(stream.get(), nullptr, WICDecodeMetadataCacheOnDemand, decoder.put());
    if (FAILED(hr))
        return Error::from_hresult(hr, "image: not a picture the system decodes");
    return decode_with(factory.get(), decoder.get());
}

Result<RasterImage> decode_image_file(std::string_view utf8_path)
{
    // Image work often runs on pool threads that have no apartment yet.
    ComApartment const com(Apartment::MultiThreaded);
    auto factory = VUMO_TRY(wic_factory());
    std::wstring const path = to_wide_nul(utf8_path);
    ComPtr<IWICBitmapDecoder> decoder;
    HRESULT const hr = factory->CreateDecoderFromFilename(
        path.c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand, decoder.put());
    if (FAILED(hr))
        return Error::from_hresult(hr, "open image").with_context(utf8_path);
    auto image = decode_with(factory.get(), decoder.get());
    if (!image)
        return image.error().with_context(utf8_path);
    return image;
}

Result<std::vector<uint8_t>> encode_png(RasterImage const& image)
{
    if (!image.is_valid())
        return Error::from_kind(ErrorKind::InvalidInput, "png: the picture's size does not match its pixels");
    // Image work often runs on pool threads that have no apartment yet.
    ComApartment const com(Apartment::MultiThreaded);
    auto factory = VUMO_TRY(wic_factory());
    ComPtr<IStream> stream;
    HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, stream.put());
    if (FAILED(hr))
        return Error::from_hresult(hr, "CreateStreamOnHGlobal");
    ComPtr<IWICBitmapEncoder> encoder;
    hr = factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.put());
    if (FAILED(hr))
        return Error::from_hresult(hr, "IWICImagingFactory::CreateEncoder");
    if (FAILED(hr = encoder->Initialize(stream.get(), WICBitmapEncoderNoCache)))
        return Error::from_hresult(hr, "IWICBitmapEncoder::Initialize");
    ComPtr<IWICBitmapFrameEncode> frame;
    if (FAILED(hr = encoder->CreateNewFrame(frame.put(), nullptr)))
        return Error::from_hresult(hr, "IWICBitmapEncoder::CreateNewFrame");
    if (FAILED(hr = frame->Initialize(nullptr)))
        return Error::from_hresult(hr, "IWICBitmapFrameEncode::Initialize");
    if (FAILED(hr = frame->SetSize(image.width, image.height)))
        return Error::from_hresult(hr, "IWICBitmapFrameEncode::SetSize");

    // A PNG holds straight alpha: hand the encoder a bitmap that says what our pixels are, and
    // let it convert when it cannot take premultiplied pixels as they are.
    ComPtr<IWICBitmap> source;
    hr = factory->CreateBitmapFromMemory(image.width, image.height, GUID_WICPixelFormat32bppPBGRA,
        static_cast<UINT>(image.stride()), static_cast<UINT>(image.pixels.size()),
        const_cast<BYTE*>(image.pixels.data()), source.put());
    if (FAILED(hr))
        return Error::from_hresult(hr, "IWICImagingFactory::CreateBitmapFromMemory");
    ComPtr<IWICFormatConverter> converter;
    if (FAILED(hr = factory->CreateFormatConverter(converter.put())))
        return Error::from_hresult(hr, "IWICImagingFactory::CreateFormatConverter");
    hr = converter->Initialize(
        source.get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0, WICBitmapPaletteTypeCustom);
    if (FAILED(hr))
        return Error::from_hresult(hr, "IWICFormatConverter::Initialize");
    WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
    if (FAILED(hr = frame->SetPixelFormat(&format)))
        return Error::from_hresult(hr, "IWICBitmapFrameEncode::SetPixelFormat");
    if (FAILED(hr = frame->WriteSource(converter.get(), nullptr)))
        return Error::from_hresult(hr, "IWICBitmapFrameEncode::WriteSource");
    if (FAILED(hr = frame->Commit()))
        return Error::from_hresult(hr, "IWICBitmapFrameEncode::Commit");
    if (FAILED(hr = encoder->Commit()))
        return Error::from_hresult(hr, "IWICBitmapEncoder::Commit");

    STATSTG stat {};
    if (FAILED(hr = stream->Stat(&stat, STATFLAG_NONAME)))
        return Error::from_hresult(hr, "IStream::Stat");
    std::vector<uint8_t> bytes(static_cast<size_t>(stat.cbSize.QuadPart));
    LARGE_INTEGER zero {};
    if (FAILED(hr = stream->Seek(zero, STREAM_SEEK_SET, nullptr)))
        return Error::from_hresult(hr, "IStream::Seek");
    ULONG read = 0;
    if (FAILED(hr = stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read)) || read != bytes.size())
        return Error::from_hresult(FAILED(hr) ? hr : E_FAIL, "IStream::Read");
    return bytes;
}

Result<void> write_png(RasterImage const& image, std::string_view utf8_path)
{
    auto bytes = VUMO_TRY(encode_png(image));
    std::wstring const path = to_wide_nul(utf8_path);
    UniqueFile file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return Error::from_win32(GetLastError(), "CreateFileW").with_context(utf8_path);
    DWORD written = 0;
    if (!WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr))
        return Error::from_win32(GetLastError(), "WriteFile").with_context(utf8_path);
    if (written != bytes.size())
        return Error::from_win32(ERROR_WRITE_FAULT, "WriteFile").with_context(utf8_path);
    return {};
}

} // namespace vumo::gui
