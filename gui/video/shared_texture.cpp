#include "gui/video/shared_texture.h"

namespace vumo::gui {

Result<std::optional<RasterImage>> take_shared_frame(SharedTexture& texture)
{
    bool const ours = VUMO_TRY(texture.acquire(0, g_shared_frame_wait));
    if (!ours)
        return std::optional<RasterImage>();
    auto picture = texture.read();
    // Given back in any case: the producer must not wait for a texture we no longer use.
    auto released = texture.release(0);
    if (!picture)
        return std::unexpected(std::move(picture.error()));
    if (!released)
        return std::unexpected(std::move(released.error()));
    return std::optional<RasterImage>(std::move(*picture));
}

} // namespace vumo::gui
