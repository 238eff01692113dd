#include "gui/render/d2d/offscreen_target.h"
#include "platform/windows/graphics_dlls.h"

#include <d2d1helper.h>
#include <d2derr.h>
#include <dxgi.h>

#include <algorithm>
#include <cstring>

namespace vumo::gui {

bool is_device_lost(HRESULT hr)
{
    return hr == static_cast<HRESULT>(D2DERR_RECREATE_TARGET) || hr == DXGI_ERROR_DEVICE_REMOVED
        || hr == DXGI_ERROR_DEVICE_RESET || hr == DXGI_ERROR_DEVICE_HUNG;
}

OffscreenTarget::OffscreenTarget(ComPtr<ID2D1Factory> factory, ComPtr<IWICImagingFactory> wic)
    : m_factory(std::move(factory))
    , m_wic(std::move(wic))
{
}

Result<std::unique_ptr<OffscreenTarget>> OffscreenTarget::create()
{
    ComPtr<ID2D1Factory> factory;
    HRESULT hr = windows::create_d2d_factory(
        D2D1_FACTORY_TYPE_SINGLE_THREADED, __uuidof(ID2D1Factory), nullptr, factory.put_void());
    if (FAILED(hr))
        return Error::from_hresult(hr, "D2D1CreateFactory");
    ComPtr<IWICImagingFactory> wic;
    hr = CoCreateInstance(
        CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory, wic.put_void());
    if (FAILED(hr))
        return Error::from_hresult(hr, "create the WIC imaging factory");
    std::unique_ptr<OffscreenTarget> target(new OffscreenTarget(std::move(factory), std::move(wic)));
    // Made now, so that a missing display shows at creation rather than at the first frame.
    VUMO_TRY(target->make_target({ 1, 1 }));
    return target;
}

Result<void> OffscreenTarget::make_target(DeviceSize size)
{
    m_target.reset();
    m_bitmap.reset();
    ++m_generation;
    HRESULT hr = m_wic->CreateBitmap(
        size.width, size.height, GUID_WICPixelFormat32bppPBGRA, WICBitmapCacheOnLoad, m_bitmap.put());
    if (FAILED(hr))
        return Error::from_hresult(hr, "IWICImagingFactory::CreateBitmap");
    auto const properties = D2D1::RenderTargetProperties(D2D1_RENDER_TARGET_TYPE_DEFAULT,
        D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED), 96.0f, 96.0f);
    hr = m_factory->CreateWicBitmapRenderTarget(m_bitmap.get(), properties, m_target.put());
    if (FAILED(hr)) {
        m_bitmap.reset();
        return Error::from_hresult(hr, "ID2D1Factory::CreateWicBitmapRenderTarget");
    }
    m_size = size;
    return {};
}

Result<ID2D1RenderTarget*> OffscreenTarget::begin_frame(DeviceSize size)
{
    size.width = std::max<uint32_t>(size.width, 1);
    size.height = std::max<uint32_t>(size.height, 1);
    if (!m_target || size != m_size)
        VUMO_TRY(make_target(size));
    m_target->BeginDraw();
    return m_target.get();
}

Result<void> OffscreenTarget::end_frame()
{
    if (!m_target)
        return Error::from_kind(ErrorKind::Other, "offscreen target: no frame begun");
    HRESULT const hr = m_target->EndDraw();
    if (FAILED(hr)) {
        if (is_device_lost(hr)) {
            // The bitmap's pixels are ours, not the device's, but the render target must go.
            m_target.reset();
        }
        return Error::from_hresult(hr, "ID2D1RenderTarget::EndDraw");
    }
    return {};
}

Result<RasterImage> OffscreenTarget::read_pixels() const
{
    if (!m_bitmap)
        return Error::from_kind(ErrorKind::Other, "offscreen target: nothing drawn");
    WICRect const whole { 0, 0, static_cast<INT>(m_size.width), static_cast<INT>(m_size.height) };
    ComPtr<IWICBitmapLock> lock;
    HRESULT hr = m_bitmap->Lock(&whole, WICBitmapLockRead, lock.put());
    if (FAILED(hr))
        return Error::from_hresult(hr, "IWICBitmap::Lock");
    UINT stride = 0;
    UINT bytes = 0;
    BYTE* data = nullptr;
    if (FAILED(hr = lock->GetStride(&stride)) || FAILED(hr = lock->GetDataPointer(&bytes, &data)))
        return Error::from_hresult(hr, "IWICBitmapLock");
    RasterImage image;
    image.width = m_size.width;
    image.height = m_size.height;
    size_t const row = image.stride();
    if (stride < row || bytes < size_t(stride) * (image.height - 1) + row)
        return Error::from_kind(ErrorKind::Other, "offscreen target: the bitmap lock is smaller than the bitmap");
    image.pixels.resize(row * image.height);
    for (uint32_t y = 0; y < image.height; ++y)
        memcpy(image.pixels.data() + y * row, data + size_t(y) * stride, row);
    return image;
}

} // namespace vumo::gui
