#pragma once

// How a renderer that draws layers as nested offscreen groups moves from the groups open now to
// the layer of the next primitive. A renderer may also hold a run under one rounded clip open as
// the innermost group; such a run is closed whenever the layer changes.

#include "gui/scene/scene.h"

#include <optional>
#include <span>
#include <vector>

namespace vumo::gui {

struct LayerSteps {
    size_t close = 0; // open groups to close first, the innermost first
    std::vector<LayerId> open; // then the layers to open, the outermost first
};

// `open` lists the groups open now, outermost first: each a layer, or none for a clip's run. When
// the layer stays the same nothing is closed, not even a clip's run: the primitive decides.
LayerSteps layer_steps(Scene const& scene, std::span<std::optional<LayerId> const> open, LayerId layer);

} // namespace vumo::gui
