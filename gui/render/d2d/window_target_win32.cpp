#include "gui/render/d2d/window_target.h"
#include "platform/log.h"
#include "platform/windows/graphics_dlls.h"

// Logged errors are formatted through fmt/format.h's string formatter.
#include <fmt/format.h>

#include <d2d1_1helper.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace vumo::gui {

namespace {

constexpr char const* g_log = "vumo_gui::d2d";
std::atomic<uint64_t> g_adapter_luid { 0 };

} // namespace

uint64_t render_adapter_luid() { return g_adapter_luid.load(std::memory_order_relaxed); }

WindowTarget::WindowTarget(HWND window, ComPtr<ID2D1Factory1> factory)
    : m_window(window)
    , m_factory(std::move(factory))
{
}

Result<std::unique_ptr<WindowTarget>> WindowTarget::create(HWND window)
{
    ComPtr<ID2D1Factory1> factory;
    D2D1_FACTORY_OPTIONS const options { D2D1_DEBUG_LEVEL_NONE };
    HRESULT const hr = windows::create_d2d_factory(
        D2D1_FACTORY_TYPE_SINGLE_THREADED, __uuidof(ID2D1Factory1), &options, factory.put_void());
    if (FAILED(hr))
        return Error::from_hresult(hr, "D2D1CreateFactory");
    std::unique_ptr<WindowTarget> target(new WindowTarget(window, std::move(factory)));
    VUMO_TRY(target->make_device());
    return target;
}

Result<void> WindowTarget::make_device()
{
    ++m_generation;
    UINT const flags = D3D11_CREATE_DEVICE_BGRA_SUPPORT;
    D3D_FEATURE_LEVEL const levels[] = { D3D_FEATURE_LEVEL_11_1, D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1,
        D3D_FEATURE_LEVEL_10_0, D3D_FEATURE_LEVEL_9_3 };
    HRESULT hr = E_FAIL;
    // Hardware first; WARP where there is no usable GPU (a virtual machine, a remote session).
    for (D3D_DRIVER_TYPE type : { D3D_DRIVER_TYPE_HARDWARE, D3D_DRIVER_TYPE_WARP }) {
        hr = windows::create_d3d11_device(nullptr, type, nullptr, flags, levels, UINT(std::size(levels)),
            D3D11_SDK_VERSION, m_d3d.put(), nullptr, m_d3d_context.put());
        // Runtimes without 11.1 refuse a list that names it.
        if (hr == E_INVALIDARG)
            hr = windows::create_d3d11_device(nullptr, type, nullptr, flags, levels + 1, UINT(std::size(levels) - 1),
                D3D11_SDK_VERSION, m_d3d.put(), nullptr, m_d3d_context.put());
        if (SUCCEEDED(hr))
            break;
    }
    if (FAILED(hr))
        return Error::from_hresult(hr, "D3D11CreateDevice");
    auto dxgi = VUMO_TRY(m_d3d.as<IDXGIDevice>());
    ComPtr<IDXGIAdapter> adapter;
    DXGI_ADAPTER_DESC description {};
    if (SUCCEEDED(dxgi->GetAdapter(adapter.put())) && SUCCEEDED(adapter->GetDesc(&description)))
        g_adapter_luid.store(
            uint64_t(uint32_t(description.AdapterLuid.HighPart)) << 32 | description.AdapterLuid.LowPart,
            std::memory_order_relaxed);
    if (FAILED(hr = m_factory->CreateDevice(dxgi.get(), m_device.put())))
        return Error::from_hresult(hr, "ID2D1Factory1::CreateDevice");
    if (FAILED(hr = m_device->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE, m_context.put())))
        return Error::from_hresult(hr, "ID2D1Device::CreateDeviceContext");
    m_context->SetDpi(96, 96);
    return {};
}

WindowTarget::~WindowTarget() { drop_device(); }

void WindowTarget::drop_device()
{
    // A flip-model swap chain is destroyed late, once the device has done the work queued for it.
    // Unbound and flushed first, so that it is gone before a new device makes a swap chain on the
    // same window: two at once on one window is what Windows forbids, and under Wine the old
    // device's last work then races the new one for the window.
    if (m_context)
        m_context->SetTarget(nullptr);
    if (m_d3d_context) {
        m_d3d_context->ClearState();
        m_d3d_context->Flush();
    }
    m_target_bitmap.reset();
    m_swap_chain.reset();
    m_context.reset();
    m_device.reset();
    m_d3d_context.reset();
    m_d3d.reset();
    m_size = {};
}

Result<void> WindowTarget::make_swap_chain(DeviceSize size)
{
    auto dxgi = VUMO_TRY(m_d3d.as<IDXGIDevice>());
    ComPtr<IDXGIAdapter> adapter;
    HRESULT hr = dxgi->GetAdapter(adapter.put());
    if (FAILED(hr))
        return Error::from_hresult(hr, "IDXGIDevice::GetAdapter");
    ComPtr<IDXGIFactory2> factory;
    if (FAILED(hr = adapter->GetParent(__uuidof(IDXGIFactory2), factory.put_void())))
        return Error::from_hresult(hr, "IDXGIAdapter::GetParent");

    DXGI_SWAP_CHAIN_DESC1 description {};
    description.Width = size.width;
    description.Height = size.height;
    description.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
    description.SampleDesc.Count = 1;
    description.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    description.BufferCount = 2;
    description.AlphaMode = DXGI_ALPHA_MODE_IGNORE;
    // Flip model: discard on Windows 10, sequential where discard is unknown; unscaled content
    // while a resize is under way, stretched where that is not offered.
    struct Choice {
        DXGI_SWAP_EFFECT effect;
        DXGI_SCALING scaling;
    };
    for (Choice const choice : { Choice { DXGI_SWAP_EFFECT_FLIP_DISCARD, DXGI_SCALING_NONE },
             Choice { DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL, DXGI_SCALING_NONE },
             Choice { DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL, DXGI_SCALING_STRETCH } }) {
        description.SwapEffect = choice.effect;
        description.Scaling = choice.scaling;
        hr = factory->CreateSwapChainForHwnd(m_d3d.get(), m_window, &description, nullptr, nullptr, m_swap_chain.put());
        if (SUCCEEDED(hr))
            break;
    }
    if (FAILED(hr))
        return Error::from_hresult(hr, "IDXGIFactory2::CreateSwapChainForHwnd");
    // The program handles Alt+Enter itself (or not at all).
    factory->MakeWindowAssociation(m_window, DXGI_MWA_NO_ALT_ENTER);
    m_size = size;
    return make_target_bitmap();
}

Result<void> WindowTarget::make_target_bitmap()
{
    ComPtr<IDXGISurface> surface;
    HRESULT hr = m_swap_chain->GetBuffer(0, __uuidof(IDXGISurface), surface.put_void());
    if (FAILED(hr))
        return Error::from_hresult(hr, "IDXGISwapChain::GetBuffer");
    auto const properties = D2D1::BitmapProperties1(D2D1_BITMAP_OPTIONS_TARGET | D2D1_BITMAP_OPTIONS_CANNOT_DRAW,
        D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_IGNORE), 96, 96);
    if (FAILED(hr = m_context->CreateBitmapFromDxgiSurface(surface.get(), &properties, m_target_bitmap.put())))
        return Error::from_hresult(hr, "ID2D1DeviceContext::CreateBitmapFromDxgiSurface");
    m_context->SetTarget(m_target_bitmap.get());
    return {};
}

Result<ID2D1RenderTarget*> WindowTarget::begin_frame(DeviceSize size)
{
    size.width = std::max<uint32_t>(size.width, 1);
    size.height = std::max<uint32_t>(size.height, 1);
    if (!m_d3d)
        VUMO_TRY(make_device());
    if (!m_swap_chain) {
        VUMO_TRY(make_swap_chain(size));
    } else if (size != m_size) {
        // The swap chain's buffers may not be held while they are resized.
        m_context->SetTarget(nullptr);
        m_target_bitmap.reset();
        HRESULT const hr = m_swap_chain->ResizeBuffers(0, size.width, size.height, DXGI_FORMAT_UNKNOWN, 0);
        if (FAILED(hr)) {
            if (is_device_lost(hr))
                drop_device();
            return Error::from_hresult(hr, "IDXGISwapChain::ResizeBuffers");
        }
        m_size = size;
        VUMO_TRY(make_target_bitmap());
    }
    m_context->BeginDraw();
    return static_cast<ID2D1RenderTarget*>(m_context.get());
}

Result<void> WindowTarget::end_frame()
{
    if (!m_context)
        return Error::from_kind(ErrorKind::Other, "window target: no frame begun");
    HRESULT hr = m_context->EndDraw();
    if (SUCCEEDED(hr) && m_capture) {
        if (auto captured = capture_back_buffer(); !captured)
            VUMO_LOG_WARN(g_log, "d2d: frame not captured: {}", captured.error());
    }
    if (SUCCEEDED(hr))
        hr = m_swap_chain->Present(1, 0);
    if (FAILED(hr)) {
        if (is_device_lost(hr))
            drop_device();
        return Error::from_hresult(hr, "present a Direct2D frame");
    }
    return {};
}

Result<void> WindowTarget::capture_back_buffer()
{
    ComPtr<ID3D11Texture2D> buffer;
    HRESULT hr = m_swap_chain->GetBuffer(0, __uuidof(ID3D11Texture2D), buffer.put_void());
    if (FAILED(hr))
        return Error::from_hresult(hr, "IDXGISwapChain::GetBuffer");
    D3D11_TEXTURE2D_DESC description {};
    buffer->GetDesc(&description);
    description.Usage = D3D11_USAGE_STAGING;
    description.BindFlags = 0;
    description.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    description.MiscFlags = 0;
    ComPtr<ID3D11Texture2D> staging;
    if (FAILED(hr = m_d3d->CreateTexture2D(&description, nullptr, staging.put())))
        return Error::from_hresult(hr, "ID3D11Device::CreateTexture2D");
    m_d3d_context->CopyResource(staging.get(), buffer.get());
    D3D11_MAPPED_SUBRESOURCE mapped {};
    if (FAILED(hr = m_d3d_context->Map(staging.get(), 0, D3D11_MAP_READ, 0, &mapped)))
        return Error::from_hresult(hr, "ID3D11DeviceContext::Map");
    RasterImage image;
    image.width = description.Width;
    image.height = description.Height;
    image.pixels.resize(image.stride() * image.height);
    for (uint32_t y = 0; y < image.height; ++y) {
        uint8_t* row = image.pixels.data() + y * image.stride();
        std::memcpy(row, static_cast<uint8_t const*>(mapped.pData) + size_t(y) * mapped.RowPitch, image.stride());
        // The window shows no alpha: its pixels are opaque whatever the buffer holds.
        for (uint32_t x = 0; x < image.width; ++x)
            row[x * 4 + 3] = 255;
    }
    m_d3d_context->Unmap(staging.get(), 0);
    m_captured = std::move(image);
    return {};
}

} // namespace vumo::gui
