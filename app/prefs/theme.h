#pragma once

// Theme and accent resolution. Views do not read the appearance settings from the store while
// they draw: resolve_theme publishes them as process-wide style values, each an atomic cell (the
// column order, the font and the background picture under a reader-writer lock each), and counts
// every change in the style generation counter. A window redraws when that counter has moved
// since it last looked.
//
// resolve_theme runs on the UI thread; readers on any thread.

#include "app/settings/settings.h"
#include "gui/app/app.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vumo::app {

// A published colour or adjustment that was not resolved: readers take the palette's own.
inline constexpr uint32_t style_none = 0xFFFFFFFF;

// The codes of the details view's columns in the published order.
enum class ColumnCode : uint8_t {
    Modified = 1,
    Created,
    Type,
    Size,
    Extension,
    Attributes,
    LinkTarget,
    Dimensions,
};
using ColumnOrder = std::array<ColumnCode, 8>;

enum class BackdropKind : uint8_t {
    None,
    Mica,
    MicaAlt,
    Acrylic,
};

// The published values as one plain record, read cell by cell.
struct StyleSnapshot {
    bool dark = false;
    bool gray = false;
    bool sidebar_collapsed = false;
    // Light accent, light text on accent, dark accent, dark text on accent; style_none each when
    // no accent was resolved.
    std::array<uint32_t, 4> accent { style_none, style_none, style_none, style_none };
    // As float bits; style_none when no accent was resolved.
    std::array<uint32_t, 2> accent_adjustment { style_none, style_none };
    // Light and dark window background, light and dark surface, light raised white, dark raised
    // colour, dark raised surface.
    std::array<uint32_t, 7> tinted { style_none, style_none, style_none, style_none, style_none, style_none,
        style_none };
    bool paper = false;
    bool backdrop_active = false;
    bool acrylic = false;
    // full_dates, show_modified, show_created, show_type, show_size, show_extension,
    // show_attributes, show_link_target, show_dimensions, preview_info_hidden.
    std::array<bool, 10> column_flags {};
    bool single_click = false;
    bool point_to_select = false;
    bool fast_recycle = false;
    bool fast_copy = false;
    // The ten details columns, then the columns view's parent and current; 0 when absent.
    std::array<uint16_t, 12> column_widths {};
    uint16_t preview_width = 0;
    uint16_t preview_split = 0;
    uint16_t look_width = 0;
    uint16_t look_height = 0;
    ColumnOrder column_order {};
    bool decimal_sizes = false;
    std::optional<std::string> font;
    uint32_t ui_scale = 100;
    float sidebar_width = 0;
    ListDensity density = ListDensity::Standard;
    std::optional<Path> background_image;
    float background_opacity = 0.2f;
};

StyleSnapshot read_style();
uint32_t style_generation();
// The application's details-layout revision: moves with every change of the column group.
uint32_t details_layout_revision();

// What resolve_theme asks of the system and the window; the Win32 one for a real window, a fake
// in tests.
class ThemeSystem {
public:
    virtual ~ThemeSystem() = default;
    // VUMO_THEME as text, when set.
    virtual std::optional<std::string> theme_variable() = 0;
    // The window's system appearance is dark.
    virtual bool system_dark() = 0;
    // HKCU\Software\Microsoft\Windows\DWM\AccentColor (alpha, blue, green, red from the high byte).
    virtual std::optional<uint32_t> registry_accent() = 0;
    // The Desktop Window Manager's colorization colour (alpha, red, green, blue from the high
    // byte); none when the call fails (which also clears the thread's COM error information).
    virtual std::optional<uint32_t> dwm_colorization() = 0;
    // Windows 11's backdrop may be used (set once at start-up).
    virtual bool backdrop_available() = 0;
    // Whether the window is a Win32 window with a frame to colour.
    virtual bool is_win32_window() = 0;
    // DwmSetWindowAttribute(DWMWA_USE_IMMERSIVE_DARK_MODE); a failure is logged, not returned.
    virtual void set_dark_frame(bool dark) = 0;
    virtual void set_backdrop(BackdropKind kind) = 0;
};

struct ThemeOutcome {
    bool dark = false;
    // The dark mode flag changed: the window must redraw.
    bool redraw = false;
};

// Publishes the appearance settings of `settings` for one window. Publishing the same settings
// twice leaves the style generation where it was.
ThemeOutcome resolve_theme(Settings const& settings, ThemeSystem& system);
// The same for the settings store's record (a copy is read): what a window runs when it is made
// and each time it applies the settings again.
ThemeOutcome resolve_theme(gui::App& app, ThemeSystem& system);

// The Win32 system side for a native window (HWND), or none.
std::unique_ptr<ThemeSystem> make_win32_theme_system(void* window);

// A window's check after resolve_theme: true (and `last_seen` updated) when the counter moved.
bool check_style_generation(uint32_t& last_seen);

// Pure parts, for tests.
std::optional<bool> theme_override(std::optional<std::string> const& variable);
ColumnOrder resolve_column_order(std::vector<std::string> const& names);
// AccentColor's ABGR value as 0xRRGGBB.
uint32_t accent_from_registry(uint32_t abgr);
uint32_t clamp_ui_scale(uint32_t percent);
float clamp_sidebar_width(float width);
uint16_t clamp_preview_split(std::optional<uint16_t> split);
float clamp_background_opacity(uint8_t percent);
// True for Windows 10 or later with build 22000 or later when neither variable is set.
bool compute_backdrop_available(uint32_t major, uint32_t build, bool no_mica_set, bool theme_set);

} // namespace vumo::app
