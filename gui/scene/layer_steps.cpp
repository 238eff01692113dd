#include "gui/scene/layer_steps.h"

namespace vumo::gui {

LayerSteps layer_steps(Scene const& scene, std::span<std::optional<LayerId> const> open, LayerId layer)
{
    std::vector<LayerId> layers;
    for (auto const& group : open)
        if (group)
            layers.push_back(*group);
    if (layer == (layers.empty() ? frame_layer : layers.back()))
        return {};
    std::vector<LayerId> const path = scene.layer_path(layer);
    size_t common = 0;
    while (common < layers.size() && common < path.size() && layers[common] == path[common])
        ++common;
    // Close down to the deepest layer that the new one lies in, clip runs above it included.
    LayerSteps steps;
    size_t layers_open = layers.size();
    for (size_t i = open.size(); i-- > 0;) {
        if (open[i] && layers_open <= common)
            break;
        if (open[i])
            --layers_open;
        ++steps.close;
    }
    steps.open.assign(path.begin() + static_cast<std::ptrdiff_t>(common), path.end());
    return steps;
}

} // namespace vumo::gui
