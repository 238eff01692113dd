#pragma once

// The places the sidebar's computer section and the home page show: the user's standard folders,
// cloud folders, drives, network places and WSL distributions, read afresh on every call (on the
// caller's loader thread) and never cached. A source that cannot be read gives no entries.

#include "app/platform/system_folders.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vumo::app {

// The standard folders in the order they are listed.
enum class KnownFolderKind : uint8_t {
    Profile,
    Desktop,
    Downloads,
    Documents,
    Pictures,
    Music,
    Videos,
};

struct PlaceEntry {
    enum class Kind : uint8_t {
        Drive, // drives and network places
        KnownFolder,
        Wsl,
        Cloud,
        Device, // a portable device, on a server address
    };
    Kind kind = Kind::Drive;
    std::string name; // shown
    std::string path;
    std::optional<DriveSpace> space; // drives only
    bool network = false; // drives only
    KnownFolderKind known = KnownFolderKind::Profile; // known folders only

    friend bool operator==(PlaceEntry const&, PlaceEntry const&) = default;
};

// A stable sort by the names' full Unicode lower case, compared byte by byte.
void sort_places_by_name(std::vector<PlaceEntry>& places);

} // namespace vumo::app
