#pragma once

// The enumerated choices of the settings document and the names under which they are written.
// Each enumeration is stored as a small code in the order of its names (the first name is code
// 0); `choice_names<E>()` lists the names in code order. The sort key and the placement of
// folders are the file model's own (core/model/sort.h).

#include "core/model/sort.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace vumo::app {

using core::FolderPlacement;
using core::SortKey;

enum class TabLayout : uint8_t { Vertical, Horizontal };
enum class TabStripPlace : uint8_t { OwnRow, TitleBar };
enum class NewTabStart : uint8_t { GoToFolder, Home, CurrentFolder };
enum class LastTabAction : uint8_t { CloseWindow, Home };
enum class ListDensity : uint8_t { Compact, Standard, Comfortable };
enum class SearchScope : uint8_t { Here, Subfolders, Computer };
enum class ThemeChoice : uint8_t { System, Light, Dark };
enum class DarkShade : uint8_t { Black, Gray };
enum class SidebarSection : uint8_t { Home, Favorites, ThisPc, Network, Shelf };
enum class WindowMaterial : uint8_t { Mica, MicaAlt, Acrylic, Solid };
enum class StartLocation : uint8_t { Home, LastFolder, LastSession, HomePage };
enum class ViewMode : uint8_t { Details, Icons, Columns, Photos };
enum class NavScope : uint8_t { AcrossTabs, WithinTab };
enum class UiLanguage : uint8_t { System, ZhTw, ZhCn, En, Ja, De, Es, PtBr, Ru, Fr, Ko };
enum class DragDefault : uint8_t { Explorer, Copy };
enum class UpdateChannel : uint8_t { Stable, Rc, Nightly };
// The page a session tab shows instead of folders.
enum class SessionTabPage : uint8_t { Settings, Recycle };

template<class E> struct ChoiceNames;

#define VUMO_CHOICE_NAMES(Type, ...)                                 \
    template<> struct ChoiceNames<Type> {                            \
        static constexpr std::string_view names[] = { __VA_ARGS__ }; \
    };

VUMO_CHOICE_NAMES(TabLayout, "vertical", "horizontal")
VUMO_CHOICE_NAMES(TabStripPlace, "own_row", "title_bar")
VUMO_CHOICE_NAMES(NewTabStart, "go_to_folder", "home", "current_folder")
VUMO_CHOICE_NAMES(LastTabAction, "close_window", "home")
VUMO_CHOICE_NAMES(ListDensity, "compact", "standard", "comfortable")
VUMO_CHOICE_NAMES(SearchScope, "here", "subfolders", "computer")
VUMO_CHOICE_NAMES(ThemeChoice, "system", "light", "dark")
VUMO_CHOICE_NAMES(DarkShade, "black", "gray")
VUMO_CHOICE_NAMES(SidebarSection, "home", "favorites", "this_pc", "network", "shelf")
VUMO_CHOICE_NAMES(WindowMaterial, "mica", "mica_alt", "acrylic", "solid")
VUMO_CHOICE_NAMES(StartLocation, "home", "last_folder", "last_session", "home_page")
VUMO_CHOICE_NAMES(SortKey, "name", "modified", "type", "size", "created", "extension", "attributes", "dimensions")
VUMO_CHOICE_NAMES(FolderPlacement, "first", "always_first", "mixed")
VUMO_CHOICE_NAMES(ViewMode, "details", "icons", "columns", "photos")
VUMO_CHOICE_NAMES(NavScope, "across_tabs", "within_tab")
VUMO_CHOICE_NAMES(UiLanguage, "system", "zh_tw", "zh_cn", "en", "ja", "de", "es", "pt_br", "ru", "fr", "ko")
VUMO_CHOICE_NAMES(DragDefault, "explorer", "copy")
VUMO_CHOICE_NAMES(UpdateChannel, "stable", "rc", "nightly")
VUMO_CHOICE_NAMES(SessionTabPage, "settings", "recycle")
#undef VUMO_CHOICE_NAMES

template<class E> constexpr std::span<std::string_view const> choice_names() { return ChoiceNames<E>::names; }

template<class E> constexpr std::string_view choice_name(E value)
{
    auto names = choice_names<E>();
    auto code = static_cast<size_t>(value);
    return code < names.size() ? names[code] : std::string_view();
}

// Exact: letter case counts and nothing is trimmed.
template<class E> constexpr std::optional<E> choice_from_name(std::string_view name)
{
    auto names = choice_names<E>();
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name)
            return static_cast<E>(i);
    }
    return std::nullopt;
}

// A 24-bit colour, 0xRRGGBB.
struct Rgb {
    uint32_t value = 0;

    friend bool operator==(Rgb, Rgb) = default;
};

// The accent colour of the interface: the program's own, the Windows accent, or a colour the
// user chose.
struct AccentChoice {
    enum class Kind : uint8_t { Vumo, Windows, Custom };
    Kind kind = Kind::Vumo;
    Rgb colour; // for Custom

    static AccentChoice vumo() { return {}; }
    static AccentChoice windows() { return { Kind::Windows, {} }; }
    static AccentChoice custom(uint32_t rgb) { return { Kind::Custom, { rgb } }; }

    friend bool operator==(AccentChoice const&, AccentChoice const&) = default;
};

// The tint laid over the window's surfaces.
struct TintChoice {
    enum class Kind : uint8_t { None, Accent, Paper, Custom };
    Kind kind = Kind::None;
    Rgb colour; // for Custom

    static TintChoice none() { return {}; }
    static TintChoice accent() { return { Kind::Accent, {} }; }
    static TintChoice paper() { return { Kind::Paper, {} }; }
    static TintChoice custom(uint32_t rgb) { return { Kind::Custom, { rgb } }; }

    friend bool operator==(TintChoice const&, TintChoice const&) = default;
};

// Icon sizes in pixels that have names in the document; every other size is written as a number.
inline constexpr uint16_t icon_size_small = 48;
inline constexpr uint16_t icon_size_medium = 64;
inline constexpr uint16_t icon_size_large = 88;
inline constexpr uint16_t icon_size_extra_large = 192;

} // namespace vumo::app
