#pragma once

// The program's icons: 16 by 16 one-colour SVG documents compiled into the program, named by
// path ("icons/arrow-left.svg"), and the progress rings made on request ("ring/arc-12.svg").
// An image element draws an icon in its own text colour; only the shape of a document counts.

#include "gui/forward.h"
#include "platform/shared_string.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vumo::ui {

// In the order of the icon table.
enum class Icon : uint8_t {
    ArrowLeft,
    ArrowRight,
    ArrowUp,
    Refresh,
    Bolt,
    ChevronRight,
    Drive,
    NetDrive,
    Close,
    Plus,
    Search,
    Subfolders,
    FolderPlus,
    Cut,
    Copy,
    Paste,
    Rename,
    Trash,
    More,
    Grip,
    Restore,
    ViewList,
    ViewGrid,
    ViewColumns,
    ViewPhotos,
    Split,
    Density,
    Preview,
    Cloud,
    CloudLocal,
    CloudPinned,
    CloudSyncing,
    CloudError,
    Shelf,
    LinkBadgeFill,
    LinkBadgeFrame,
    LinkBadgeArrow,
    PlayBadge,
    Pause,
    Volume,
    VolumeMuted,
    Fullscreen,
    FullscreenExit,
    TabsTop,
    TabsSide,
    FolderBack,
    FolderFront,
    PageFill,
    PageLine,
    FtImage,
    FtVideo,
    FtAudio,
    FtArchive,
    FtCode,
    FtText,
    FtPdf,
    FtDoc,
    FtSheet,
    FtSlides,
    FtApp,
    FtShortcut,
    FtFont,
    FtDisk,
    KfHome,
    KfUser,
    KfDesktop,
    KfDownload,
    KfDocuments,
    KfPictures,
    KfMusic,
    KfVideos,
    Folder,
    KfHomeFill,
    KfUserFill,
    KfDesktopFill,
    KfDownloadFill,
    KfDocumentsFill,
    KfPicturesFill,
    KfMusicFill,
    KfVideosFill,
    CloudFill,
    DriveFill,
    NetDriveFill,
    TerminalFill,
    PhoneFill,
    KfGlyphDesktop,
    KfGlyphDownload,
    KfGlyphDocuments,
    KfGlyphPictures,
    KfGlyphMusic,
    KfGlyphVideos,
    FolderLgBack,
    FolderLgPaper,
    FolderLgFront,
    FolderLgLip,
    WinMin,
    WinMax,
    WinRestore,
    WinClose,
    Check,
    Settings,
    Menu,
    Sidebar,
    Theme,
    Accent,
    Terminal,
    Phone,
    Pin,
    External,
    Open,
    OpenWith,
    Zip,
    EyeOff,
    FileExt,
    Image,
    Sort,
    Globe,
    Power,
    Info,
    Lock,
    UacShieldBase,
    UacShieldBlue,
    UacShieldGold,
    History,
    Clock,
    Calendar,
    Dimensions,
    Camera,
    Lens,
    Sun,
    Window,
    Undo,
    Redo,
    CopyPath,
    Font,
    Update,
    Feedback,
    Tray,
    TabNew,
    TabOpen,
    Link,
    Compare,
    Workspaces,
    Explorer,
    WindowStart,
};

inline constexpr size_t icon_count = 145;

struct IconEntry {
    std::string_view name; // "arrow-left"
    std::string_view document;
};
std::span<IconEntry const, icon_count> icon_table();

// "icons/<name>.svg", a static text.
std::string_view icon_path(Icon icon);

// The bytes of an asset: an icon's static document, or a ring document made for the request.
class AssetBytes {
public:
    static AssetBytes borrowed(std::string_view bytes) { return AssetBytes(bytes, {}); }
    static AssetBytes owned(std::string bytes) { return AssetBytes({}, std::move(bytes)); }
    std::string_view view() const { return m_owned.empty() ? m_borrowed : std::string_view(m_owned); }

private:
    AssetBytes(std::string_view borrowed, std::string owned)
        : m_borrowed(borrowed)
        , m_owned(std::move(owned))
    {
    }
    std::string_view m_borrowed;
    std::string m_owned;
};

// The application's asset source. Any thread: it keeps no state.
class IconAssets {
public:
    // Nothing for a path that names no asset (not an error).
    std::optional<AssetBytes> load_asset(std::string_view path) const;
    // Every icon path starting with `prefix`, in table order; rings are never listed.
    std::vector<SharedString> list_assets(std::string_view prefix) const;
};

// The ring documents: the full circle as the track, or an arc of n forty-eighths of a turn
// clockwise from the top (1..47; 48 is the full circle).
std::string ring_track_document();
std::string ring_arc_document(uint32_t forty_eighths);

// The parsed document of an icon or ring path, read once and kept for the process (UI thread).
std::shared_ptr<gui::svg::Document const> icon_document(std::string_view path);
std::shared_ptr<gui::svg::Document const> icon_document(Icon icon);

} // namespace vumo::ui
