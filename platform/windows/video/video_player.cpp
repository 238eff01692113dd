#include "platform/windows/video/video_player.h"

#include <algorithm>
#include <cmath>

namespace vumo {

std::optional<VideoSize> video_display_size(
    VideoSize native, std::optional<std::pair<uint32_t, uint32_t>> aspect, uint32_t limit_width, uint32_t limit_height)
{
    if (native.width == 0 || native.height == 0)
        return std::nullopt;
    double width = native.width;
    double const height = native.height;
    if (aspect && aspect->first != 0 && aspect->second != 0 && aspect->first != aspect->second) {
        double const ratio = static_cast<double>(aspect->first) / aspect->second;
        if (ratio >= 0.4 && ratio <= 2.5 && std::abs(ratio / (width / height) - 1) > 0.03)
            width = width * aspect->first / aspect->second;
    }
    double const scale
        = std::min({ std::max<uint32_t>(limit_width, 1) / width, std::max<uint32_t>(limit_height, 1) / height, 1.0 });
    auto side = [](double value) {
        double const rounded = std::clamp(std::floor(value + 0.5), 0.0, 4294967295.0);
        return std::max<uint32_t>(static_cast<uint32_t>(rounded), rounded < 2 ? 1u : 0u);
    };
    return VideoSize { side(width * scale), side(height * scale) };
}

double seek_target(double seconds, double duration)
{
    if (std::isfinite(duration))
        return std::clamp(seconds, 0.0, std::max(duration, 0.0));
    return seconds < 0 ? 0 : seconds;
}

double volume_level(double level) { return std::clamp(level, 0.0, 1.0); }

} // namespace vumo
