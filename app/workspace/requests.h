#pragma once

// Requests that reach a window from outside it: a second start or the folder handler asking to
// show a location, the automation interface, the global hot key, the tray, the settings that
// follow drives and the remote connections. Code outside a window never touches its workspace:
// it picks the window and runs one of the steps below there, on the UI thread (see
// app/start/workspace_window.h for the picking).
//
// The takeover of File Explorer may send a location twice: first early, as soon as it catches
// the launch, and then as a regular request. The window opened for the early one marks the pane
// (or the recycle bin page) that shows it with a stamp, and the regular request is then applied
// to that pane instead of opening the location a second time.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vumo::app {

struct OpenTarget {
    struct Folder {
        std::string path;
        friend bool operator==(Folder const&, Folder const&) = default;
    };
    struct Home {
        friend bool operator==(Home, Home) = default;
    };
    struct RecycleBin {
        friend bool operator==(RecycleBin, RecycleBin) = default;
    };
    std::variant<Folder, Home, RecycleBin> value;

    friend bool operator==(OpenTarget const&, OpenTarget const&) = default;
};

// "Folder(C:\Docs)", "Home" or "RecycleBin", for the log.
std::string debug_text(OpenTarget const& target);

struct OpenRequest {
    OpenTarget target;
    // Items to select once the location shows, by full path.
    std::vector<std::string> select;
    // A thread whose input the window may join to take the foreground.
    std::optional<uint32_t> to_front_thread;
    // The takeover's first request for the location.
    bool early = false;
};

// What a pane opened for an early request keeps: the requested path and when it was marked.
struct EarlyOpen {
    std::string path;
    uint64_t stamp = 0;
};

// The next value of the process-wide counter of early marks: every window's marks compare, and
// a later mark has a greater stamp. Any thread.
uint64_t next_early_open_stamp();

// The pane of a window that was opened early for a folder, by its place in the tabs.
struct EarlyPane {
    size_t tab = 0;
    size_t pane = 0;
    uint64_t stamp = 0;

    friend bool operator==(EarlyPane, EarlyPane) = default;
};

// The names to select in `folder` from the request's item paths: each path's last component.
std::vector<std::string> names_to_select(std::vector<std::string> const& items);

} // namespace vumo::app
