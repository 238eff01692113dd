#include "ui/icons/icons.h"

#include "gui/svg/svg_cache.h"

#include <fmt/format.h>

#include <array>
#include <cmath>

namespace vumo::ui {

namespace {

constexpr std::string_view icons_prefix = "icons/";
constexpr std::string_view ring_arc_prefix = "ring/arc-";
constexpr std::string_view svg_suffix = ".svg";

constexpr std::string_view ring_root
    = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16" fill="none" stroke="#000" stroke-width="2">)";

// "12" or "+12" as an unsigned 32-bit number; nothing for anything else.
std::optional<uint32_t> parse_count(std::string_view text)
{
    if (text.starts_with('+'))
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + uint64_t(c - '0');
        if (value > UINT32_MAX)
            return std::nullopt;
    }
    return uint32_t(value);
}

std::optional<size_t> icon_index(std::string_view name)
{
    auto const entries = icon_table();
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].name.size() == name.size() && entries[i].name == name)
            return i;
    }
    return std::nullopt;
}

} // namespace

std::string_view icon_path(Icon icon)
{
    static std::array<std::string, icon_count> const paths = [] {
        std::array<std::string, icon_count> made;
        for (size_t i = 0; i < icon_count; ++i)
            made[i] = std::string(icons_prefix) + std::string(icon_table()[i].name) + std::string(svg_suffix);
        return made;
    }();
    return paths[static_cast<size_t>(icon)];
}

std::string ring_track_document() { return fmt::format(R"({}<circle cx="8" cy="8" r="7"/></svg>)", ring_root); }

std::string ring_arc_document(uint32_t forty_eighths)
{
    if (forty_eighths >= 48)
        return ring_track_document();
    float const f = static_cast<float>(forty_eighths) / 48.0f;
    float const a = f * 6.2831855f;
    float const x = 8.0f + 7.0f * std::sin(a);
    float const y = 8.0f - 7.0f * std::cos(a);
    return fmt::format(R"({}<path d="M8 1A7 7 0 {} 1 {:.3f} {:.3f}"/></svg>)", ring_root, f > 0.5f ? 1 : 0, x, y);
}

std::optional<AssetBytes> IconAssets::load_asset(std::string_view path) const
{
    if (path == "ring/track.svg")
        return AssetBytes::owned(ring_track_document());
    if (path.size() < svg_suffix.size() || !path.ends_with(svg_suffix))
        return std::nullopt;
    std::string_view const stem = path.substr(0, path.size() - svg_suffix.size());
    if (stem.starts_with(ring_arc_prefix)) {
        auto const n = parse_count(stem.substr(ring_arc_prefix.size()));
        if (!n || *n < 1 || *n > 48)
            return std::nullopt;
        return AssetBytes::owned(ring_arc_document(*n));
    }
    if (stem.starts_with(icons_prefix)) {
        if (auto const index = icon_index(stem.substr(icons_prefix.size())))
            return AssetBytes::borrowed(icon_table()[*index].document);
    }
    return std::nullopt;
}

std::vector<SharedString> IconAssets::list_assets(std::string_view prefix) const
{
    std::vector<SharedString> paths;
    for (size_t i = 0; i < icon_count; ++i) {
        std::string_view const path = icon_path(static_cast<Icon>(i));
        if (path.starts_with(prefix))
            paths.emplace_back(path);
    }
    return paths;
}

std::shared_ptr<gui::svg::Document const> icon_document(std::string_view path)
{
    static gui::svg::DocumentCache cache([](std::string_view asked) -> std::optional<std::string> {
        auto const bytes = IconAssets {}.load_asset(asked);
        if (!bytes)
            return std::nullopt;
        return std::string(bytes->view());
    });
    return cache.get(path);
}

std::shared_ptr<gui::svg::Document const> icon_document(Icon icon) { return icon_document(icon_path(icon)); }

} // namespace vumo::ui
