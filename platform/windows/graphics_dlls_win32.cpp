#include "platform/system_dll.h"
#include "platform/windows/graphics_dlls.h"

namespace vumo::windows {

namespace {

HRESULT not_bound() { return HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND); }

} // namespace

HRESULT create_d2d_factory(D2D1_FACTORY_TYPE type, REFIID iid, D2D1_FACTORY_OPTIONS const* options, void** factory)
{
    using Create = HRESULT WINAPI(D2D1_FACTORY_TYPE, REFIID, D2D1_FACTORY_OPTIONS const*, void**);
    static auto* const create = system_function<Create>("d2d1.dll", "D2D1CreateFactory");
    return create ? create(type, iid, options, factory) : not_bound();
}

HRESULT create_d3d11_device(IDXGIAdapter* adapter, D3D_DRIVER_TYPE driver, HMODULE software, UINT flags,
    D3D_FEATURE_LEVEL const* levels, UINT level_count, UINT sdk_version, ID3D11Device** device,
    D3D_FEATURE_LEVEL* level, ID3D11DeviceContext** context)
{
    static auto* const create = system_function<decltype(D3D11CreateDevice)>("d3d11.dll", "D3D11CreateDevice");
    return create ? create(adapter, driver, software, flags, levels, level_count, sdk_version, device, level, context)
                  : not_bound();
}

HRESULT create_dxgi_factory1(REFIID iid, void** factory)
{
    static auto* const create = system_function<decltype(CreateDXGIFactory1)>("dxgi.dll", "CreateDXGIFactory1");
    return create ? create(iid, factory) : not_bound();
}

} // namespace vumo::windows
