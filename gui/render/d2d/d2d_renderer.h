#pragma once

// Draws a scene with Direct2D on a D2dTarget: the GPU path, and the default on Windows.
//
// Everything is drawn at 96 DPI under a scale transform, so scene coordinates (logical pixels)
// become device pixels. What Direct2D lacks under Wine is done without it: shadows are our own
// blurred masks drawn as bitmaps. Clips are axis-aligned rectangles; layers and runs under a
// rounded clip are drawn into compatible bitmap targets (one per open group, kept for the next
// frame), then onto the target below at the layer's opacity, or filled through the clip's shape.
//
// Device-bound things are cached by the renderer and dropped when the target reports a new device:
// image bitmaps by id, shadow bitmaps by their key, and (optionally) text lines rasterised once
// into bitmaps. Icon geometries belong to the factory and survive a device change.
//
// This file declares the renderer; d2d_renderer_win32.cpp defines the frame and the primitives,
// d2d_text_win32.cpp the glyph runs and the text bitmap cache.
//
// UI thread only.

#include "gui/forward.h"
#include "gui/render/d2d/d2d_target.h"
#include "gui/render/image.h"
#include "gui/render/shadow_mask.h"
#include "gui/scene/renderer.h"
#include "gui/scene/scene.h"
#include "platform/com_ptr.h"

#include <dwrite.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace vumo::gui {

// The DirectWrite face of a font the text system resolved; null when it knows no such font.
using FontFaceLookup = std::function<ComPtr<IDWriteFontFace>(FontId)>;
// The faces of a DirectWrite text system, which must outlive the renderer.
FontFaceLookup font_faces_of(DWriteTextSystem const& text_system);

enum class TextBitmapCache : uint8_t {
    // On under Wine, where each glyph run drawn costs far more than a bitmap; off elsewhere.
    Auto,
    On,
    Off,
};

struct D2dRendererOptions {
    FontFaceLookup fonts;
    // Where Image primitives find their pixels; none draws no images.
    std::shared_ptr<ImageStore const> images;
    TextBitmapCache text_cache = TextBitmapCache::Auto;
};

// Whether the program runs under Wine: ntdll exports wine_get_version there.
bool running_under_wine();

class D2dRenderer final : public Renderer {
public:
    D2dRenderer(std::unique_ptr<D2dTarget> target, D2dRendererOptions options);
    ~D2dRenderer() override;
    D2dRenderer(D2dRenderer const&) = delete;
    D2dRenderer& operator=(D2dRenderer const&) = delete;

    void draw(Scene const& scene, Size viewport, float scale_factor) override;

    D2dTarget& target() { return *m_target; }
    bool text_cache_enabled() const { return m_text_cache_enabled; }
    // Forgets the device copy of an image that the store dropped.
    void drop_image(ImageId id);
    // How many device bitmaps the caches hold: for tests of eviction.
    size_t cached_images() const { return m_images.size(); }
    size_t cached_text_lines() const { return m_text_lines.size(); }
    size_t cached_shadows() const { return m_shadows.size(); }
    // The outcome of the last frame: an error when drawing or presenting failed.
    Result<void> const& last_result() const { return m_last_result; }

private:
    struct CachedBitmap {
        ComPtr<ID2D1Bitmap> bitmap;
        uint64_t last_frame = 0;
    };
    struct TextKey {
        ShapedLine const* line = nullptr;
        uint32_t run = 0;
        uint32_t color = 0; // BGRA, 8 bits each
        float scale = 1;
        uint8_t subpixel_x = 0;
        friend bool operator==(TextKey const&, TextKey const&) = default;
    };
    struct TextKeyHash {
        size_t operator()(TextKey const& key) const;
    };
    struct CachedText {
        std::weak_ptr<ShapedLine const> line; // the key's pointer is only trusted while this lives
        ComPtr<ID2D1Bitmap> bitmap;
        int32_t left = 0; // from the pen's whole pixel to the bitmap's corner, device pixels
        int32_t top = 0;
        uint64_t last_frame = 0;
    };
    // A shadow's bitmap: its mask in its colour, with the box it belongs to cut out of an outer
    // shadow, or (inset) left only inside the box.
    struct ShadowKey {
        bool inset = false;
        ShadowShape shape;
        bool sliced = false;
        Bounds box; // relative to the bitmap's full-size origin
        Corners<float> box_radii;
        Point hole; // inset: the hole's top-left relative to the bitmap
        uint32_t color = 0;
        friend bool operator==(ShadowKey const&, ShadowKey const&) = default;
    };
    struct ShadowKeyHash {
        size_t operator()(ShadowKey const& key) const;
    };
    struct CachedShadow {
        ComPtr<ID2D1Bitmap> bitmap;
        std::shared_ptr<ShadowMask const> mask; // outer shadows: how the bitmap is nine-sliced
        uint64_t last_frame = 0;
    };
    struct IconGeometry {
        ComPtr<ID2D1Geometry> geometry;
        bool fill = false;
        float fill_opacity = 1;
        bool stroke = false;
        float stroke_width = 1;
        float stroke_opacity = 1;
        ComPtr<ID2D1StrokeStyle> stroke_style;
    };
    struct CachedIcon {
        std::weak_ptr<svg::Document const> document;
        std::vector<IconGeometry> shapes;
        uint64_t last_frame = 0;
    };

    Result<void> draw_frame(Scene const& scene, Size viewport, float scale_factor);
    void drop_device_resources();
    void end_frame_caches();

    // A layer, or a run of primitives under one rounded clip, drawn into a target of its own; a
    // group without a target (none could be made) draws in place.
    struct Group {
        float opacity = 1;
        LayerId layer = frame_layer;
        std::optional<ContentMask> clip;
        ComPtr<ID2D1BitmapRenderTarget> target;
    };
    void prepare_target(ID2D1RenderTarget& target) const;
    void enter_layer(Scene const& scene, LayerId layer);
    void open_group(Group group);
    void close_group();
    void close_clip_group();

    void set_clip(ContentMask const& clip);
    void pop_clip();
    ID2D1SolidColorBrush* brush(Rgba color);

    void draw_quad(Quad const& quad);
    void draw_quad_fill(Quad const& quad);
    void draw_quad_border(Quad const& quad);
    void draw_shadow(Shadow const& shadow);
    void draw_outer_shadow(Shadow const& shadow);
    void draw_inset_shadow(Shadow const& shadow);
    ComPtr<ID2D1Bitmap> make_bitmap(uint32_t width, uint32_t height, std::vector<uint8_t> const& bgra);
    void draw_decoration(Decoration const& decoration);
    void draw_icon(Icon const& icon);
    void draw_image(Image const& image);
    void draw_glyph_run(GlyphRun const& run);
    void draw_glyph_run_direct(GlyphRun const& run, ID2D1RenderTarget& target, D2D1_POINT_2F pen, float em_size);
    void draw_glyph_run_cached(GlyphRun const& run);
    CachedIcon* icon_geometry(Icon const& icon);
    ComPtr<ID2D1PathGeometry> rounded_rect_geometry(Bounds const& bounds, Corners<float> const& radii,
        std::optional<std::pair<Bounds, Corners<Size>>> hole = std::nullopt);

    std::unique_ptr<D2dTarget> m_target;
    D2dRendererOptions m_options;
    bool m_text_cache_enabled = false;

    // Valid during a frame.
    ID2D1RenderTarget* m_rt = nullptr; // the frame's target or the innermost group's
    ID2D1RenderTarget* m_frame_rt = nullptr;
    DeviceSize m_size;
    std::vector<Group> m_groups;
    float m_scale = 1;
    std::optional<ContentMask> m_clip;
    uint64_t m_frame = 0;
    uint64_t m_generation = 0;
    ComPtr<ID2D1SolidColorBrush> m_brush;

    std::vector<ComPtr<ID2D1BitmapRenderTarget>> m_spare_targets;
    std::unordered_map<uint64_t, CachedBitmap> m_images;
    ShadowMaskCache m_shadow_masks;
    std::unordered_map<ShadowKey, CachedShadow, ShadowKeyHash> m_shadows;
    std::unordered_map<TextKey, CachedText, TextKeyHash> m_text_lines;
    std::unordered_map<svg::Document const*, CachedIcon> m_icons;
    Result<void> m_last_result;
};

} // namespace vumo::gui
