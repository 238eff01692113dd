#pragma once

// The records nested in the settings document: the saved session of the open windows, the places
// of the main and Properties windows, column widths, remote places and the times of file-table
// reads. Every record keeps the keys it does not know in `rest` and writes them back after its
// own, so a document from a newer version loses nothing when this one saves it.
//
// Paths are WTF-8 (core/internal/wtf8.h); floats are finite (the writers refuse others).

#include "app/settings/choices.h"
#include "core/json/value.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vumo::app {

using Path = std::string;

struct SessionTab {
    std::vector<Path> panes; // one or two, in pane order
    uint64_t active_pane = 0;
    float ratio = 0.5f; // the split between two panes
    bool pinned = false;
    std::optional<std::string> name;
    bool synced = false;
    bool home = false;
    std::optional<SessionTabPage> page;
    // For each pane, the rows it shows expanded.
    std::vector<std::vector<std::string>> expanded;
    core::json::Object rest;

    friend bool operator==(SessionTab const&, SessionTab const&) = default;
};

struct SessionWorkspace {
    std::string name;
    std::vector<uint64_t> tabs; // which of the window's tabs belong to the workspace
    core::json::Object rest;

    friend bool operator==(SessionWorkspace const&, SessionWorkspace const&) = default;
};

// The tabs of one window.
struct Session {
    std::vector<SessionTab> tabs;
    uint64_t active = 0;
    std::optional<SessionWorkspace> workspace;
    core::json::Object rest;

    friend bool operator==(Session const&, Session const&) = default;
};

struct WindowPlace {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    bool maximized = false;
    core::json::Object rest;

    friend bool operator==(WindowPlace const&, WindowPlace const&) = default;
};

// One window of the saved session: its tabs, written in the same object as its place.
struct SessionWindow {
    Session session;
    std::optional<WindowPlace> place;

    friend bool operator==(SessionWindow const&, SessionWindow const&) = default;
};

struct PropertiesPlace {
    float x = 0;
    float y = 0;
    float width = 0;
    std::optional<float> height;
    std::optional<float> scale;
    core::json::Object rest;

    friend bool operator==(PropertiesPlace const&, PropertiesPlace const&) = default;
};

// Stored widths of the details view's columns; none means the column's own default width.
struct ColumnWidths {
    std::optional<uint16_t> name;
    std::optional<uint16_t> modified;
    std::optional<uint16_t> created;
    std::optional<uint16_t> type;
    std::optional<uint16_t> size;
    std::optional<uint16_t> extension;
    std::optional<uint16_t> attributes;
    std::optional<uint16_t> link_target;
    std::optional<uint16_t> dimensions;
    std::optional<uint16_t> location;
    core::json::Object rest;

    friend bool operator==(ColumnWidths const&, ColumnWidths const&) = default;
};

struct ColumnViewWidths {
    std::optional<uint16_t> parent;
    std::optional<uint16_t> current;
    core::json::Object rest;

    friend bool operator==(ColumnViewWidths const&, ColumnViewWidths const&) = default;
};

struct RemotePlace {
    std::string url;
    std::optional<Path> key_file;
    core::json::Object rest;

    friend bool operator==(RemotePlace const&, RemotePlace const&) = default;
};

// How long the last read of a file table took.
struct TableTime {
    uint64_t ms = 0;
    bool done = false; // the read ran to its end
    core::json::Object rest;

    friend bool operator==(TableTime const&, TableTime const&) = default;
};

// Keeps one time per key: a finished read always wins; of unfinished ones, the longer; a stored
// finished read is never replaced by an unfinished one. A replaced record's unknown keys that the
// new one lacks carry over to it.
void merge_table_time(std::map<std::string, TableTime>& map, std::string const& key, TableTime record);

} // namespace vumo::app
