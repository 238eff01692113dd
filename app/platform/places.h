#pragma once

// The places the sidebar's computer section and the home page show: the user's standard folders,
// cloud folders, drives, network places and WSL distributions, read afresh on every call (on the
// caller's loader thread) and never cached. A source that cannot be read gives no entries.

#include "app/platform/system_folders.h"

#include "platform/windows/system_facts.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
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

// The places of this computer, in five runs: known folders, cloud folders, drives A to Z, network
// places, WSL distributions. Never fails.
std::vector<PlaceEntry> list_places();

// The profile folder's entry is named by its last component, unless that is only white space.
std::string profile_place_name(std::string_view profile_path);

// A folder a cloud provider syncs, as the system lists it.
struct SyncRoot {
    std::string provider; // the root's identifier up to its first "!"
    std::string name;
    std::string path;
};
// A folder pinned to the navigation tree of File Explorer's namespace.
struct PinnedFolder {
    std::string name;
    std::string path;
};
// The cloud folders to show. A provider that pins one of its roots (or a folder holding it)
// shows only what it pins, once, under the pinned folder's name and path when the root lies
// inside it; a provider that pins nothing shows all its roots.
std::vector<PlaceEntry> cloud_places(std::vector<SyncRoot> const& roots, std::vector<PinnedFolder> const& pinned);
// The log line of what the cloud step saw and showed.
std::string cloud_summary(
    std::vector<SyncRoot> const& roots, std::vector<PinnedFolder> const& pinned, std::vector<PlaceEntry> const& shown);
// A pinned folder's "TargetKnownFolder": the id in braces when the text, without braces at
// either end, is exactly a GUID's 36 characters.
std::optional<std::string> known_folder_id_text(std::string_view text);

// A WSL distribution's place from its registry key: none when its State is there and not 1, or
// its name is missing, blank or holds "/", "\" or ":".
std::optional<PlaceEntry> wsl_place(std::optional<uint32_t> state, std::optional<std::string_view> name);

// What the drive listing asks of Windows.
class DriveFacts {
public:
    virtual ~DriveFacts() = default;
    virtual uint32_t drive_mask() const = 0; // bit 0 is A
    virtual DriveType type(std::string_view root) const = 0;
    // The first name QueryDosDeviceW gives for "X:".
    virtual std::optional<std::string> dos_device(char letter) const = 0;
    virtual std::optional<std::string> volume_label(std::string_view root) const = 0;
    // Without the system's dialog that asks for a disk.
    virtual std::optional<DriveSpace> free_space(std::string_view root) const = 0;
    virtual std::optional<std::string> mapped_label(char letter) const = 0;
};
std::shared_ptr<DriveFacts const> windows_drive_facts();

// Whether a removable drive is a floppy drive, which is never read: by its device name when
// Windows gives one, else by its letter (A or B).
bool is_floppy_drive(std::optional<std::string_view> dos_device, char letter);

struct DrivePlaces {
    std::vector<PlaceEntry> drives;
    uint32_t without_disk = 0; // removable drives left out for want of a medium, bit 0 = A
};
// The drives A to Z. An optical drive's space is asked on its own thread and waited for
// `optical_wait` at most, so a slow disc never holds the list.
DrivePlaces list_drive_places(
    std::shared_ptr<DriveFacts const> const& facts, std::chrono::milliseconds optical_wait);
// "removable drives without a disk, not listed: E: F:"
std::string drives_without_disk_line(uint32_t mask);

} // namespace vumo::app
