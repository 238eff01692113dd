#pragma once

// The scene drawn on the CPU into premultiplied BGRA pixels: anti-aliased rounded boxes with
// solid or dashed borders, colour or gradient fills, blurred shadows from the shared masks, glyph
// masks from the text system kept in an atlas, vector icons, and images by id. Clips are
// rectangles of whole device pixels, or rounded rectangles: a run of primitives under one rounded
// clip, like a layer, is drawn into a buffer of its own, and then onto what lies below through the
// clip's coverage or at the layer's opacity. Those buffers are frame-sized, pooled and kept
// transparent, so that a group costs only the pixels it drew.
//
// Under Wine this is much faster than Direct2D on its software OpenGL, and the pixels it gives
// are the same on every machine, so pixel tests draw through it without a display. The window
// presents the frame with a GDI blit.
//
// UI thread only.

#include "gui/render/cpu/glyph_atlas.h"
#include "gui/render/cpu/pixel_buffer.h"
#include "gui/render/cpu/polygon_rasterizer.h"
#include "gui/render/image.h"
#include "gui/render/shadow_mask.h"
#include "gui/scene/renderer.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace vumo::gui {

class CpuRenderer final : public Renderer {
public:
    CpuRenderer() = default;

    // Where images come from (not owned; must outlive the renderer). Without a store, images
    // draw nothing.
    void set_image_store(ImageStore const* store) { m_images = store; }
    // Where glyph masks come from (not owned). Without one, text draws nothing.
    void set_glyph_rasterizer(GlyphRasterizer* rasterizer);
    // What each frame starts from; transparent black unless set.
    void set_clear_color(Rgba color) { m_clear = Premul::from_rgba(color); }

    void draw(Scene const& scene, Size viewport, float scale_factor) override;

    // The last frame drawn.
    PixelBuffer const& frame() const { return m_frame; }
    GlyphAtlas const& glyph_atlas() const { return m_atlas; }

private:
    // A run of primitives drawn offscreen: a layer, or a run under one rounded clip.
    struct Group {
        float opacity = 1;
        LayerId layer = frame_layer;
        std::optional<ContentMask> clip; // set for a clip's run
        RoundedRect shape; // the clip in device pixels
        std::unique_ptr<PixelBuffer> buffer;
        PixelRect drawn; // what the run may have drawn into `buffer`
    };
    // The pixels a primitive may touch, at most.
    PixelRect reach(PrimitiveItem const& item) const;
    // Opens and closes groups so that the next primitive draws into `layer`.
    void enter_layer(Scene const& scene, LayerId layer);
    void open_group(Group group);
    void close_group();
    void close_clip_group();

    void draw_quad(Quad const& quad, PixelRect const& clip);
    void fill_rounded(RoundedRect const& shape, PixelRect const& clip, Premul color);
    void fill_gradient(RoundedRect const& shape, PixelRect const& clip, LinearGradient const& gradient);
    void stroke_solid_border(Quad const& quad, RoundedRect const& outer, PixelRect const& clip, Premul color);
    void stroke_dashed_border(Quad const& quad, PixelRect const& clip, Premul color);
    void draw_shadow(Shadow const& shadow, PixelRect const& clip);
    void draw_glyphs(GlyphRun const& run, PixelRect const& clip);
    void draw_icon(Icon const& icon, PixelRect const& clip);
    void draw_image(Image const& image, PixelRect const& clip);
    void blend_mask(CoverageMask const& mask, int dx, int dy, PixelRect const& clip, Premul color);
    Bounds device(Bounds const& b) const;

    struct IconKey {
        svg::Document const* document = nullptr;
        float width = 0;
        float height = 0;
        float rotation = 0;
        uint8_t offset_x = 0; // quarter pixels
        uint8_t offset_y = 0;
        friend bool operator==(IconKey const&, IconKey const&) = default;
    };
    struct IconKeyHash {
        size_t operator()(IconKey const& key) const;
    };
    struct IconEntry {
        std::shared_ptr<svg::Document const> document; // keeps the key's pointer from being reused
        CoverageMask mask;
        uint64_t last_used = 0;
    };

    struct ImageKey {
        uint64_t id = 0;
        int width = 0;
        int height = 0;
        friend bool operator==(ImageKey const&, ImageKey const&) = default;
    };
    struct ImageKeyHash {
        size_t operator()(ImageKey const& key) const;
    };
    struct ImageEntry {
        std::vector<uint32_t> pixels; // premultiplied, width × height of the key
        uint64_t last_used = 0;
    };

    PixelBuffer m_frame;
    // Where primitives draw: the frame, or the buffer of the innermost open group.
    PixelBuffer* m_target = &m_frame;
    std::vector<Group> m_groups;
    std::vector<std::unique_ptr<PixelBuffer>> m_spare;
    Premul m_clear;
    float m_scale = 1;
    uint64_t m_frame_number = 0;
    ImageStore const* m_images = nullptr;
    GlyphRasterizer* m_rasterizer = nullptr;
    GlyphAtlas m_atlas;
    ShadowMaskCache m_shadows;
    std::unordered_map<IconKey, IconEntry, IconKeyHash> m_icons;
    std::unordered_map<ImageKey, ImageEntry, ImageKeyHash> m_scaled_images;
};

// `image` resampled to width × height: averaged over each target pixel's footprint where it
// shrinks, interpolated between neighbours where it grows. Premultiplied in and out.
std::vector<uint32_t> resample_image(RasterImage const& image, int width, int height);
// Only `part` of the resampled width × height image, part.width() × part.height() pixels.
std::vector<uint32_t> resample_image(RasterImage const& image, int full_width, int full_height, PixelRect const& part);

} // namespace vumo::gui
