#include "gui/platform/win32/renderer_choice.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace vumo::gui {

RendererChoice choose_renderer(std::optional<std::string_view> override_value, bool under_wine)
{
    RendererKind const fallback = under_wine ? RendererKind::Cpu : RendererKind::Direct2D;
    if (!override_value)
        return { fallback };
    std::string_view value = *override_value;
    auto const blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!value.empty() && blank(value.front()))
        value.remove_prefix(1);
    while (!value.empty() && blank(value.back()))
        value.remove_suffix(1);
    if (value.empty())
        return { fallback };
    std::string lower(value);
    std::ranges::transform(
        lower, lower.begin(), [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    if (lower == "cpu")
        return { RendererKind::Cpu };
    if (lower == "d2d")
        return { RendererKind::Direct2D };
    return { fallback, true };
}

std::string_view renderer_name(RendererKind kind) { return kind == RendererKind::Cpu ? "cpu" : "d2d"; }

} // namespace vumo::gui
