#pragma once

// Direct2D, Direct3D 11 and DXGI, bound at run time on first use instead of imported: a process
// that draws with the CPU renderer (every one under Wine) or opens no window never loads them.
// Under Wine, loading d3d11.dll loads wined3d and OpenGL before main, and wined3d's start-up
// starts the desktop process, which keeps the caller's output pipe open after the program ends.
//
// Each call has the signature of the function it stands for, and fails with
// HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND) when that function cannot be bound. Any thread.

#include <windows.h>

#include <d2d1_1.h>
#include <d3d11.h>
#include <dxgi.h>

namespace vumo::windows {

HRESULT create_d2d_factory(D2D1_FACTORY_TYPE type, REFIID iid, D2D1_FACTORY_OPTIONS const* options, void** factory);

HRESULT create_d3d11_device(IDXGIAdapter* adapter, D3D_DRIVER_TYPE driver, HMODULE software, UINT flags,
    D3D_FEATURE_LEVEL const* levels, UINT level_count, UINT sdk_version, ID3D11Device** device,
    D3D_FEATURE_LEVEL* level, ID3D11DeviceContext** context);

HRESULT create_dxgi_factory1(REFIID iid, void** factory);

} // namespace vumo::windows
