#pragma once

// Pictures another process draws for us on the graphics card: a video player in its own process
// fills textures shared with this one, and the two sides take turns on each texture through its
// keyed mutex (the producer writes under key 0 and gives it back under key 0; we take it under key
// 0, copy the picture, and give it back). Behind an interface: Direct3D 11 on Windows
// (gui/video/d3d11_shared_texture.h), a fake in tests (gui/test/fake_shared_texture.h).
//
// UI thread only, like the renderer that draws the pictures.

#include "gui/exec/clock.h"
#include "gui/render/image.h"
#include "platform/error.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

namespace vumo::gui {

class SharedTexture {
public:
    virtual ~SharedTexture() = default;

    virtual uint32_t width() const = 0;
    virtual uint32_t height() const = 0;

    // Waits at most `timeout` for the other side to give the texture back under `key`: true once
    // it is ours, false when the other side kept it all that time. A side that died holding it
    // gave it up: that counts as ours.
    virtual Result<bool> acquire(uint64_t key, std::chrono::milliseconds timeout) = 0;
    // The picture, as premultiplied BGRA; only while the texture is ours.
    virtual Result<RasterImage> read() = 0;
    // Gives the texture back to the other side under `key`.
    virtual Result<void> release(uint64_t key) = 0;
};

// Opens the textures another process shared with this one, by the handle values it duplicated
// into this process.
class SharedTextureOpener {
public:
    virtual ~SharedTextureOpener() = default;
    virtual Result<std::unique_ptr<SharedTexture>> open(uint64_t handle) = 0;
};

// How long a frame waits for a texture the producer holds: less than a frame, so that a slow
// producer skips its frame rather than stalling the window.
inline constexpr std::chrono::milliseconds g_shared_frame_wait { 8 };

// One frame's turn on a texture: takes it under key 0 for at most g_shared_frame_wait, copies the
// picture and gives the texture back. None when the producer kept it: the window shows the picture
// it had. A picture that cannot be read still gives the texture back.
Result<std::optional<RasterImage>> take_shared_frame(SharedTexture& texture);

} // namespace vumo::gui
