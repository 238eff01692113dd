#pragma once

// What draws a window's scene. Windows on screen have a Direct2D or a CPU renderer; headless
// windows have none or a RecordingRenderer.

#include "gui/layout/geometry.h"
#include "gui/scene/scene.h"

namespace vumo::gui {

class Renderer {
public:
    virtual ~Renderer() = default;
    // Draws a whole frame. `viewport` is in logical pixels; the target has viewport × scale
    // device pixels.
    virtual void draw(Scene const& scene, Size viewport, float scale_factor) = 0;
};

// Keeps the last scene it was given, for tests that check what a frame drew.
class RecordingRenderer final : public Renderer {
public:
    void draw(Scene const& scene, Size viewport, float scale_factor) override
    {
        m_scene = scene;
        m_viewport = viewport;
        m_scale_factor = scale_factor;
        ++m_frames;
    }

    Scene const& scene() const { return m_scene; }
    Size viewport() const { return m_viewport; }
    float scale_factor() const { return m_scale_factor; }
    size_t frame_count() const { return m_frames; }

private:
    Scene m_scene;
    Size m_viewport;
    float m_scale_factor = 1;
    size_t m_frames = 0;
};

} // namespace vumo::gui
