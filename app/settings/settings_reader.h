#pragma once

// The reader of the settings document: the text of settings.json (or of an export), written by
// this version or any earlier or later one, becomes a whole `Settings` record or an error with
// the line and column where reading stopped; never a part of a record.
//
// Strict about syntax and about the values of most keys: a bad value, a known key given twice or
// anything after the closing brace refuses the whole document. Lenient where a newer version may
// have added choices: an enumerated value or colour this version does not know is logged as a
// warning (target vumo_app::settings) and replaced by the key's default. Keys this version does
// not know are kept in `rest`, in their order, and written back by the next save; missing keys
// take their defaults. Older documents are upgraded by numbered migration steps chosen by their
// `version` (a document without one counts as version 0).
//
// No state between calls; runs on the caller's thread ("settings-load", "settings-import").

#include "app/settings/settings.h"
#include "core/json/reader.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace vumo::app {

// The identity of a top-level key: one value per known key, in the record's order, and Other.
enum class SettingsField : uint8_t {
    Version,
    Pinned,
    Favorites,
    QuickAccessSeen,
    RecyclePinned,
    Recent,
    TabLayout,
    TabStripPlace,
    OneTabPerFolder,
    NewTab,
    LastTab,
    Density,
    PreviewPane,
    ExternalPreview,
    ExternalPreviewSwitch,
    SearchDefault,
    GlobalSearch,
    SearchSkipBuildDirs,
    SearchHistory,
    SearchNetwork,
    SearchNetworkAuto,
    SearchNetworkExcluded,
    SearchSkippedDrives,
    SearchExcluded,
    NetPlaces,
    NetPlacesRemoved,
    RemotePlaces,
    InsecureHttp,
    PlaceNames,
    FavoriteNames,
    Theme,
    DarkShade,
    SidebarCollapsed,
    SidebarPeek,
    SidebarFollow,
    CollapsedSections,
    HiddenSections,
    SidebarOrder,
    PaneBarOrder,
    PaneBarHidden,
    NavHidden,
    NavSidebarTop,
    NavPaneBar,
    LayoutTipSeen,
    Accent,
    Tint,
    Material,
    Font,
    BackgroundImage,
    BackgroundOpacity,
    UiScale,
    SidebarWidth,
    SidebarSplit,
    ShowHidden,
    StartLocation,
    ShowExtensions,
    ShowThumbnails,
    NetworkThumbnails,
    SortBy,
    SortDescending,
    Folders,
    DefaultView,
    DefaultIconSize,
    RememberFolderViews,
    KeepRunning,
    OpenFoldersInVumo,
    WinEOpensVumo,
    SingleWindow,
    NavScope,
    SwipeNav,
    FastRecycle,
    FastCopy,
    Language,
    DragDefault,
    ConfirmRecycle,
    WarnExtensionChange,
    QueueSameDrive,
    VerifyCopies,
    ExternalCopy,
    DoubleClickUp,
    FolderSizes,
    HideDotfiles,
    ShowProtected,
    SingleClick,
    PointToSelect,
    ShowCheckboxes,
    StatusChip,
    GroupRows,
    DetailsTree,
    FullDates,
    ShowModified,
    ShowCreated,
    ColumnWidths,
    PreviewWidth,
    PreviewSplit,
    PreviewInfoHidden,
    LookWidth,
    LookHeight,
    ColumnViewWidths,
    ShowType,
    ShowSize,
    ShowExtension,
    ShowAttributes,
    ShowLinkTarget,
    ShowDimensions,
    ColumnOrder,
    DecimalSizes,
    TrayIcon,
    MenuHidden,
    MenuOrder,
    MenuPinned,
    MenuPinOwners,
    MenuPinTypes,
    MenuPinSeen,
    PinHintSeen,
    ExpandMoreOptions,
    MoreOptionsRows,
    MftList,
    Shortcuts,
    RecentCommands,
    UpdateChannelChoice,
    UpdateAuto,
    UpdateChecked,
    UpdateDismissed,
    UpdateRoute,
    RedirectionGuardByPolicy,
    TaskbarPinsId,
    WhatsNewAuto,
    WhatsNewSeen,
    WhatsNewPreviewed,
    OpenWithExtra,
    Autostart,
    StartMenu,
    StartMenuOffered,
    OnboardingDone,
    OnboardingOffered,
    Session,
    SessionWindows,
    Window,
    PropertiesWindow,
    Other,
};

// The known field of an exact key (letter case counts, no aliases), else Other.
SettingsField match_settings_key(std::string_view key);
std::string_view settings_key(SettingsField field);

// Keys of older documents and of export files, read for their meaning and never kept in `rest`.
inline constexpr std::string_view retired_settings_keys[] = {
    "backdrop",
    "use_teracopy",
    "space_quicklook",
    "this_pc_collapsed",
    "open_external_in_tab",
    "vumo_settings_export",
};

// The colour of a colour key's text (already trimmed): any number of leading "#", then exactly 3
// or 6 hexadecimal digits; three digits stand for each digit twice. None for anything else.
std::optional<Rgb> parse_colour_text(std::string_view text);

// The index (0 to 3) of an icon size given by name, "small", "medium", "large" or "extra_large", as
// a string or as an object whose one member is the name with the value null; none for any other
// value. Shared with the per-folder view store.
std::optional<uint8_t> icon_size_from_name(core::json::Value const& value);
// 48, 64, 88 or 192 pixels.
uint16_t icon_size_pixels(uint8_t index);

// The whole reader. The text is UTF-8 without a byte-order mark (callers strip one first).
core::json::ReadResult<Settings> parse_settings(std::string_view text);

// The visit of the top-level object after its opening brace; leaves the closing brace for the
// caller. No upgrades: parse_settings runs them.
core::json::ReadResult<Settings> deserialize_settings(core::json::Reader& reader);

} // namespace vumo::app
