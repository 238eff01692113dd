#pragma once

// Where the Direct2D renderer draws: a window's swap chain or an offscreen WIC bitmap. A target
// owns its Direct2D render target and the device under it; the renderer asks it for a frame,
// draws, and hands the frame back.
//
// Device loss: when the device goes away (a driver update, a GPU reset, a remote session), the
// target drops everything bound to it, counts a new device generation and makes a new device at
// the next frame. The renderer compares generations and drops its own device-bound caches
// (brushes, bitmaps) when they differ.
//
// UI thread only.

#include "platform/error.h"

#include <windows.h>

#include <d2d1.h>

#include <cstdint>

namespace vumo::gui {

struct DeviceSize {
    uint32_t width = 0;
    uint32_t height = 0;

    friend bool operator==(DeviceSize, DeviceSize) = default;
};

class D2dTarget {
public:
    virtual ~D2dTarget() = default;

    // The factory the target was made with; geometries drawn on it come from this factory.
    virtual ID2D1Factory* factory() const = 0;
    // Sizes the target to `size` device pixels (at least 1 × 1) and begins a frame. The render
    // target draws at 96 DPI: one unit is one device pixel.
    virtual Result<ID2D1RenderTarget*> begin_frame(DeviceSize size) = 0;
    // Ends the frame and shows it (presents a swap chain; an offscreen target keeps its pixels).
    // After a lost device the error says so, and the next begin_frame starts on a new device.
    virtual Result<void> end_frame() = 0;
    // Changes whenever the resources made on the render target must be made again.
    virtual uint64_t device_generation() const = 0;
};

// Whether an HRESULT from EndDraw or Present means the device is gone and must be made again.
bool is_device_lost(HRESULT hr);

} // namespace vumo::gui
