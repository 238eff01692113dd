#pragma once

// What a pane asks of the window around it. A pane never changes the window itself: its Explorer
// emits one of these, and the window's workspace finds the emitting pane by its entity id and acts
// (app/workspace/workspace.h, on_explorer_event). The variants keep their order: the index of a
// variant is its number in logs.
//
// Locations are folder paths or remote addresses; points are in window coordinates.

#include "app/explorer/location.h"
#include "core/model/entry.h"
#include "core/model/history.h"
#include "gui/layout/geometry.h"

#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace vumo::app {

// Back or forward through a history.
enum class HistoryDirection : uint8_t { Back, Forward };

struct ExplorerEvent {
    // A tab for the location right after the pane's tab.
    struct OpenInNewTab {
        Location location;
        bool activate = true;
    };
    // The location in the other pane of the tab, opening one when the tab has a single pane.
    struct OpenInOtherPane {
        Location location;
    };
    // An active tab for the location, whose pane then selects the names.
    struct OpenInNewTabSelecting {
        Location location;
        std::vector<std::string> names;
    };
    // Background tabs for every location the pane does not show itself.
    struct OpenTabsFor {
        std::vector<Location> locations;
    };
    // An active tab on the location made from `text`, whose pane then takes the text and both
    // flags as its pending request.
    struct OpenInNewTabAt {
        std::string text;
        bool first_flag = false;
        bool second_flag = false;
    };
    struct ToggleSplit { };
    // The pane took the focus.
    struct Activated { };
    struct FocusOtherPane { };
    // The keyboard focus to another region of the window; the move as the focus regions number it.
    struct MoveFocus {
        uint8_t move = 0;
    };
    // The other panes of the tab that show the folder select the same names.
    struct SyncSelection {
        std::string folder;
        std::vector<std::string> names;
    };
    struct BringToFront { };
    // The location needs a network connection or credentials first.
    struct NeedsConnection {
        Location location;
    };
    // An archive asks for its password; the three options belong to the extraction that asks.
    struct AskArchivePassword {
        std::string archive;
        std::array<bool, 3> options {};
    };
    // The pane reached a new folder. `push`: the step is a new one for the window's timeline (not
    // a step the timeline itself asked for). `change` is what happened to the pane's own history.
    struct Navigated {
        bool push = false;
        core::HistoryAction change;
        Location folder;
    };
    // The pane's history reached its Home page or the recycle bin: the window shows that page
    // over it.
    struct ShowPage {
        core::HistoryAction change;
        bool recycle_bin = false;
    };
    // The pane left the Home page or the recycle bin for a folder.
    struct LeftPage {
        core::HistoryAction change;
    };
    struct ShowHome { };
    struct RevealOnHome {
        std::string path;
    };
    struct OpenPath {
        std::string path;
    };
    // Every pane that shows the folder lists it again.
    struct ReloadFolder {
        std::string path;
    };
    // A listing for the sidebar's folder tree.
    struct SidebarTreeListing {
        std::string path;
        std::vector<std::string> names;
        std::vector<core::Entry> entries;
    };
    struct SidebarUpdate {
        std::string path;
    };
    struct FollowInTree {
        std::string path;
    };
    struct WindowMenu {
        gui::Point point;
    };
    // The Settings page, to import the settings file at `import_path`.
    struct OpenSettings {
        std::string import_path;
    };
    struct ToggleSync { };
    struct ToggleCompare { };
    struct SelectDifferences { };
    struct RenamePlace {
        std::string path;
    };
    struct PlaceMenu {
        std::string path;
        gui::Point point;
    };
    struct LayoutMenu {
        std::string text;
        gui::Point point;
        bool from_keyboard = false;
        uint8_t item_kind = 0;
    };
    struct HistoryMenu {
        gui::Point point;
        HistoryDirection direction = HistoryDirection::Back;
    };

    using Value = std::variant<OpenInNewTab, OpenInOtherPane, OpenInNewTabSelecting, OpenTabsFor, OpenInNewTabAt,
        ToggleSplit, Activated, FocusOtherPane, MoveFocus, SyncSelection, BringToFront, NeedsConnection,
        AskArchivePassword, Navigated, ShowPage, LeftPage, ShowHome, RevealOnHome, OpenPath, ReloadFolder,
        SidebarTreeListing, SidebarUpdate, FollowInTree, WindowMenu, OpenSettings, ToggleSync, ToggleCompare,
        SelectDifferences, RenamePlace, PlaceMenu, LayoutMenu, HistoryMenu>;
    Value value;
};

static_assert(std::variant_size_v<ExplorerEvent::Value> == 32);

} // namespace vumo::app
