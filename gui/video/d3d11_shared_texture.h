#pragma once

// Shared textures on Direct3D 11: a device of our own on the adapter the renderer uses (the
// producer shares its textures on that adapter), textures opened from NT handles (or the older
// kind of shared handle), taken and given back through their keyed mutex, and read back through a
// texture the CPU can map.
//
// A system whose shared textures have no keyed mutex (Wine has none) cannot take turns with the
// producer: opening then fails with an Unsupported error, and callers show no video picture.

#include "gui/video/shared_texture.h"

#include <memory>

namespace vumo::gui {

Result<std::unique_ptr<SharedTextureOpener>> make_d3d11_shared_texture_opener();

} // namespace vumo::gui
