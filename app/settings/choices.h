#pragma once

// The enumerated choices of the settings document and the names under which they are written.
// Each enumeration is stored as a small code in the order of its names (the first name is code
// 0); `choice_names<E>()` lists the names in code order. The sort key and the placement of
// folders are the file model's own (core/sort.h).

#include "core/sort.h"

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

#define VUMO_CHOICE_NAMES(Type, ...)                         \
    template<> struct ChoiceNames<Type> {                    \
        static constexpr std::array names = { __VA_ARGS__ }; \
    };

using namespace std::string_view_literals;
VUMO_CHOICE_NAMES(TabLayout, "vertical"sv, "horizontal"sv)
VUMO_CHOICE_NAMES(TabStripPlace, "own_row"sv, "title_bar"sv)
VUMO_CHOICE_NAMES(NewTabStart, "go_to_folder"sv, "home"sv, "current_folder"sv)
VUMO_CHOICE_NAMES(LastTabAction, "close_window"sv, "home"sv)
VUMO_CHOICE_NAMES(ListDensity, "compact"sv, "standard"sv, "comfortable"sv)
VUMO_CHOICE_NAMES(SearchScope, "here"sv, "subfolders"sv, "computer"sv)
VUMO_CHOICE_NAMES(ThemeChoice, "system"sv, "light"sv, "dark"sv)
VUMO_CHOICE_NAMES(DarkShade, "black"sv, "gray"sv)
VUMO_CHOICE_NAMES(SidebarSection, "home"sv, "favorites"sv, "this_pc"sv, "network"sv, "shelf"sv)
VUMO_CHOICE_NAMES(WindowMaterial, "mica"sv, "mica_alt"sv, "acrylic"sv, "solid"sv)
VUMO_CHOICE_NAMES(StartLocation, "home"sv, "last_folder"sv, "last_session"sv, "home_page"sv)
VUMO_CHOICE_NAMES(
    SortKey, "name"sv, "modified"sv, "type"sv, "size"sv, "created"sv, "extension"sv, "attributes"sv, "dimensions"sv)
VUMO_CHOICE_NAMES(FolderPlacement, "first"sv, "always_first"sv, "mixed"sv)
VUMO_CHOICE_NAMES(ViewMode, "details"sv, "icons"sv, "columns"sv, "photos"sv)
VUMO_CHOICE_NAMES(NavScope, "across_tabs"sv, "within_tab"sv)
VUMO_CHOICE_NAMES(
    UiLanguage, "system"sv, "zh_tw"sv, "zh_cn"sv, "en"sv, "ja"sv, "de"sv, "es"sv, "pt_br"sv, "ru"sv, "fr"sv, "ko"sv)
VUMO_CHOICE_NAMES(DragDefault, "explorer"sv, "copy"sv)
VUMO_CHOICE_NAMES(UpdateChannel, "stable"sv, "rc"sv, "nightly"sv)
VUMO_CHOICE_NAMES(SessionTabPage, "settings"sv, "recycle"sv)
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
