#pragma once

// A Direct2D target on a WIC bitmap in premultiplied BGRA: frames drawn without a window, for
// pixel tests, benchmarks and saved pictures. Direct2D under Wine still needs an X display for
// it (its device runs on OpenGL); create() fails without one.

#include "gui/render/d2d/d2d_target.h"
#include "gui/render/image.h"
#include "platform/com_ptr.h"

#include <wincodec.h>

#include <memory>

namespace vumo::gui {

class OffscreenTarget final : public D2dTarget {
public:
    // Needs COM on the calling thread (for WIC).
    static Result<std::unique_ptr<OffscreenTarget>> create();

    ID2D1Factory* factory() const override { return m_factory.get(); }
    Result<ID2D1RenderTarget*> begin_frame(DeviceSize size) override;
    Result<void> end_frame() override;
    uint64_t device_generation() const override { return m_generation; }

    DeviceSize size() const { return m_size; }
    // The pixels of the last frame.
    Result<RasterImage> read_pixels() const;

private:
    OffscreenTarget(ComPtr<ID2D1Factory> factory, ComPtr<IWICImagingFactory> wic);
    Result<void> make_target(DeviceSize size);

    ComPtr<ID2D1Factory> m_factory;
    ComPtr<IWICImagingFactory> m_wic;
    ComPtr<IWICBitmap> m_bitmap;
    ComPtr<ID2D1RenderTarget> m_target;
    DeviceSize m_size;
    uint64_t m_generation = 0;
};

} // namespace vumo::gui
