#include "gui/render/d2d/window_target.h"
#include "gui/video/d3d11_shared_texture.h"
#include "platform/com_ptr.h"
#include "platform/windows/graphics_dlls.h"

#include <windows.h>

#include <d3d11_1.h>
#include <dxgi1_2.h>

#include <cstring>

namespace vumo::gui {
namespace {

// The adapter the renderer's device runs on; none before a window drew or when it is not known.
ComPtr<IDXGIAdapter> render_adapter()
{
    uint64_t const luid = render_adapter_luid();
    if (luid == 0)
        return {};
    ComPtr<IDXGIFactory1> factory;
    if (FAILED(windows::create_dxgi_factory1(__uuidof(IDXGIFactory1), factory.put_void())))
        return {};
    ComPtr<IDXGIAdapter1> adapter;
    for (UINT i = 0; factory->EnumAdapters1(i, adapter.put()) != DXGI_ERROR_NOT_FOUND; ++i) {
        DXGI_ADAPTER_DESC1 description {};
        if (SUCCEEDED(adapter->GetDesc1(&description))
            && (uint64_t(uint32_t(description.AdapterLuid.HighPart)) << 32 | description.AdapterLuid.LowPart) == luid)
            if (auto plain = adapter.as<IDXGIAdapter>())
                return std::move(*plain);
    }
    return {};
}

class D3D11SharedTexture final : public SharedTexture {
public:
    D3D11SharedTexture(ComPtr<ID3D11Device> device, ComPtr<ID3D11DeviceContext> context,
        ComPtr<ID3D11Texture2D> texture, ComPtr<IDXGIKeyedMutex> mutex, D3D11_TEXTURE2D_DESC const& description)
        : m_device(std::move(device))
        , m_context(std::move(context))
        , m_texture(std::move(texture))
        , m_mutex(std::move(mutex))
        , m_description(description)
    {
    }

    uint32_t width() const override { return m_description.Width; }
    uint32_t height() const override { return m_description.Height; }

    Result<bool> acquire(uint64_t key, std::chrono::milliseconds timeout) override
    {
        HRESULT const hr = m_mutex->AcquireSync(key, static_cast<DWORD>(timeout.count()));
        if (hr == static_cast<HRESULT>(WAIT_TIMEOUT))
            return false;
        if (FAILED(hr))
            return Error::from_hresult(hr, "IDXGIKeyedMutex::AcquireSync");
        // WAIT_ABANDONED: the producer went while holding it; the texture is ours.
        m_held = true;
        return true;
    }

    Result<RasterImage> read() override
    {
        if (!m_held)
            return Error::from_kind(ErrorKind::InvalidInput, "a shared texture is read only while it is taken");
        if (!m_staging) {
            D3D11_TEXTURE2D_DESC staging = m_description;
            staging.MipLevels = 1;
            staging.ArraySize = 1;
            staging.SampleDesc = { 1, 0 };
            staging.Usage = D3D11_USAGE_STAGING;
            staging.BindFlags = 0;
            staging.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
            staging.MiscFlags = 0;
            if (HRESULT const hr = m_device->CreateTexture2D(&staging, nullptr, m_staging.put()); FAILED(hr))
                return Error::from_hresult(hr, "ID3D11Device::CreateTexture2D (staging)");
        }
        m_context->CopyResource(m_staging.get(), m_texture.get());
        D3D11_MAPPED_SUBRESOURCE mapped {};
        if (HRESULT const hr = m_context->Map(m_staging.get(), 0, D3D11_MAP_READ, 0, &mapped); FAILED(hr))
            return Error::from_hresult(hr, "ID3D11DeviceContext::Map");
        RasterImage image;
        image.width = m_description.Width;
        image.height = m_description.Height;
        image.pixels.resize(image.stride() * image.height);
        for (uint32_t y = 0; y < image.height; ++y)
            std::memcpy(image.pixels.data() + y * image.stride(),
                static_cast<uint8_t const*>(mapped.pData) + size_t(y) * mapped.RowPitch, image.stride());
        m_context->Unmap(m_staging.get(), 0);
        return image;
    }

    Result<void> release(uint64_t key) override
    {
        if (!m_held)
            return {};
        m_held = false;
        if (HRESULT const hr = m_mutex->ReleaseSync(key); FAILED(hr))
            return Error::from_hresult(hr, "IDXGIKeyedMutex::ReleaseSync");
        return {};
    }

private:
    ComPtr<ID3D11Device> m_device;
    ComPtr<ID3D11DeviceContext> m_context;
    ComPtr<ID3D11Texture2D> m_texture;
    ComPtr<IDXGIKeyedMutex> m_mutex;
    D3D11_TEXTURE2D_DESC m_description;
    ComPtr<ID3D11Texture2D> m_staging;
    bool m_held = false;
};

class D3D11SharedTextureOpener final : public SharedTextureOpener {
public:
    D3D11SharedTextureOpener(ComPtr<ID3D11Device> device, ComPtr<ID3D11DeviceContext> context)
        : m_device(std::move(device))
        , m_context(std::move(context))
    {
    }

    Result<std::unique_ptr<SharedTexture>> open(uint64_t handle) override
    {
        auto const shared = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(handle));
        ComPtr<ID3D11Texture2D> texture;
        HRESULT hr = E_NOINTERFACE;
        // NT handles first (what a producer in another process duplicates into ours); then the
        // older global handles.
        if (auto device1 = m_device.as<ID3D11Device1>())
            hr = (*device1)->OpenSharedResource1(shared, __uuidof(ID3D11Texture2D), texture.put_void());
        if (FAILED(hr))
            hr = m_device->OpenSharedResource(shared, __uuidof(ID3D11Texture2D), texture.put_void());
        if (FAILED(hr))
            return Error::from_hresult(hr, "ID3D11Device::OpenSharedResource");
        D3D11_TEXTURE2D_DESC description {};
        texture->GetDesc(&description);
        if (description.Format != DXGI_FORMAT_B8G8R8A8_UNORM && description.Format != DXGI_FORMAT_B8G8R8X8_UNORM)
            return Error::from_kind(ErrorKind::Unsupported, "a shared texture that is not BGRA");
        auto mutex = texture.as<IDXGIKeyedMutex>();
        if (!mutex)
            return Error::from_kind(
                ErrorKind::Unsupported, "the shared texture has no keyed mutex: frames cannot be taken in turn");
        return std::unique_ptr<SharedTexture>(
            new D3D11SharedTexture(m_device, m_context, std::move(texture), std::move(*mutex), description));
    }

private:
    ComPtr<ID3D11Device> m_device;
    ComPtr<ID3D11DeviceContext> m_context;
};

} // namespace

Result<std::unique_ptr<SharedTextureOpener>> make_d3d11_shared_texture_opener()
{
    ComPtr<IDXGIAdapter> const adapter = render_adapter();
    UINT const flags = D3D11_CREATE_DEVICE_BGRA_SUPPORT;
    ComPtr<ID3D11Device> device;
    ComPtr<ID3D11DeviceContext> context;
    HRESULT hr = E_FAIL;
    if (adapter)
        hr = windows::create_d3d11_device(adapter.get(), D3D_DRIVER_TYPE_UNKNOWN, nullptr, flags, nullptr, 0,
            D3D11_SDK_VERSION, device.put(), nullptr, context.put());
    // Without the renderer's adapter: the default one, else WARP.
    for (D3D_DRIVER_TYPE type : { D3D_DRIVER_TYPE_HARDWARE, D3D_DRIVER_TYPE_WARP }) {
        if (SUCCEEDED(hr))
            break;
        hr = windows::create_d3d11_device(
            nullptr, type, nullptr, flags, nullptr, 0, D3D11_SDK_VERSION, device.put(), nullptr, context.put());
    }
    if (FAILED(hr))
        return Error::from_hresult(hr, "D3D11CreateDevice");
    return std::unique_ptr<SharedTextureOpener>(new D3D11SharedTextureOpener(std::move(device), std::move(context)));
}

} // namespace vumo::gui
