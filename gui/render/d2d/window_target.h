#pragma once

// A window's Direct2D target: a Direct3D 11 device with BGRA support (hardware, else the WARP
// software rasteriser), a flip-model swap chain on the window, and a Direct2D device context
// drawing into its back buffer. Resizing resizes the buffers; a lost device (driver update, GPU
// reset) is dropped and made again at the next frame, with a new device generation.
//
// UI thread only.

#include "gui/render/d2d/d2d_target.h"
#include "gui/render/image.h"
#include "platform/com_ptr.h"

#include <d2d1_1.h>
#include <d3d11.h>
#include <dxgi1_2.h>

#include <cstdint>
#include <memory>
#include <optional>

namespace vumo::gui {

class WindowTarget final : public D2dTarget {
public:
    // The device is made now, so that a system without Direct3D shows at once; the swap chain
    // follows at the first frame, sized to it.
    static Result<std::unique_ptr<WindowTarget>> create(HWND window);
    ~WindowTarget() override;
    WindowTarget(WindowTarget const&) = delete;
    WindowTarget& operator=(WindowTarget const&) = delete;

    ID2D1Factory* factory() const override { return m_factory.get(); }
    Result<ID2D1RenderTarget*> begin_frame(DeviceSize size) override;
    Result<void> end_frame() override;
    uint64_t device_generation() const override { return m_generation; }

    // Keeps a copy of each presented frame's pixels (read back before presenting): for
    // screenshots and tests. Off by default; it stalls the GPU.
    void set_capture(bool on) { m_capture = on; }
    std::optional<RasterImage> const& captured() const { return m_captured; }

    // Drops the device as a lost one would be: for tests of recovery.
    void drop_device();

private:
    WindowTarget(HWND window, ComPtr<ID2D1Factory1> factory);
    Result<void> make_device();
    Result<void> make_swap_chain(DeviceSize size);
    Result<void> make_target_bitmap();
    Result<void> capture_back_buffer();

    HWND m_window;
    ComPtr<ID2D1Factory1> m_factory;
    ComPtr<ID3D11Device> m_d3d;
    ComPtr<ID3D11DeviceContext> m_d3d_context;
    ComPtr<ID2D1Device> m_device;
    ComPtr<ID2D1DeviceContext> m_context;
    ComPtr<IDXGISwapChain1> m_swap_chain;
    ComPtr<ID2D1Bitmap1> m_target_bitmap;
    DeviceSize m_size;
    uint64_t m_generation = 0;
    bool m_capture = false;
    std::optional<RasterImage> m_captured;
};

// The locally unique id of the adapter the last window device was made on (0 before any): the
// adapter that shared textures must come from.
uint64_t render_adapter_luid();

} // namespace vumo::gui
