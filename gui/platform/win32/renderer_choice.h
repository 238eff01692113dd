#pragma once

// Which backend draws windows: Direct2D on a swap chain where the system draws it fast, our CPU
// rasteriser presenting with GDI under Wine (whose Direct2D is many times slower than plain CPU
// work there). VUMO_RENDERER=cpu or VUMO_RENDERER=d2d overrides the choice.

#include <cstdint>
#include <optional>
#include <string_view>

namespace vumo::gui {

enum class RendererKind : uint8_t {
    Cpu,
    Direct2D,
};

inline constexpr char const* renderer_environment_variable = "VUMO_RENDERER";

struct RendererChoice {
    RendererKind kind;
    // The override named no backend: it was ignored (and deserves a warning).
    bool override_ignored = false;
};

// `override_value` is the variable's value when it is set; `under_wine` whether ntdll exports
// wine_get_version. Letter case and surrounding blanks of the value do not matter.
RendererChoice choose_renderer(std::optional<std::string_view> override_value, bool under_wine);

std::string_view renderer_name(RendererKind kind);

} // namespace vumo::gui
