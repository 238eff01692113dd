#pragma once

// The application's one way to Windows and the shell for the items of a location. Views and
// services hold the shared handle the start built and never call Windows for these themselves.
// There are two forms: the Windows form does the work with Windows calls, and the remote form
// stands in front of it, so that an item on a server never reaches a Windows call that cannot
// handle it. Every operation may be called from any thread; most block for the length of their
// Windows calls, so views call them from background threads. The interface holds no lock.
//
// The operations are listed in one fixed order; each says what the remote form does with it:
// "forwarded" (unchanged), "refused" (NotOnRemote when any path is on a server), "empty" (none or
// false for a path on a server), or its own handling.

#include "app/app_error.h"
#include "app/platform/drives.h"
#include "app/platform/item_facts.h"
#include "app/platform/places.h"
#include "app/platform/pointer_and_recent.h"
#include "app/platform/time_texts.h"
#include "platform/error.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vumo::app {

struct FolderSpace {
    std::string path;
    uint64_t free = 0; // bytes free to the calling user
    uint64_t total = 0;
    friend bool operator==(FolderSpace const&, FolderSpace const&) = default;
};

class AppPlatform {
public:
    virtual ~AppPlatform() = default;

    // The logical size and the size on disk of one item; none for an item on a server.
    virtual std::optional<ItemSize> size_on_disk(std::string_view path) const = 0;
    // Refused for items on servers.
    virtual Result<void, AppError> change_attributes(
        std::vector<std::string> const& paths, uint32_t set, uint32_t clear) const = 0;
    // Empty for an item on a server.
    virtual std::optional<std::string> associated_app_name(std::string_view path) const = 0;
    // Empty for a root on a server.
    virtual std::optional<VolumeFacts> volume_facts(std::string_view root) const = 0;
    // False for an item on a server.
    virtual bool has_zone_mark(std::string_view path) const = 0;
    // Refused for an item on a server.
    virtual Result<void, AppError> remove_zone_mark(std::string_view path) const = 0;

    // The places of the computer section and the home page (read afresh on every call). The
    // remote form adds the connected portable devices after them.
    virtual std::vector<PlaceEntry> list_places() const = 0;
    // Free and total bytes of each folder whose volume answers, in the given order; the others
    // are left out, and no dialog asks for a disk. Forwarded.
    virtual std::vector<FolderSpace> folder_spaces(std::vector<std::string> const& paths) const = 0;
    // Whether the program registered for the item's type is this program, so that opening the
    // item from here would only start another copy of it. Forwarded.
    virtual bool opens_with_this_program(std::string_view path) const = 0;

    // A typed path with a leading "~" and environment variables expanded. Forwarded.
    virtual std::string expand_path_text(std::string_view text) const = 0;
    // "2024-03-07 09:05" in local time; empty before 1970. Forwarded.
    virtual std::string format_time(FileTimeCount time) const = 0;
    // Today, yesterday, this year or the full date, in the current language. Forwarded.
    virtual std::string relative_time(FileTimeCount time) const = 0;

    // True when the process is not elevated and no path is on a server or a network location (a
    // UNC path, or a path below a mapped network drive): then the program's own engine may work
    // on the items without the copy engine's elevation and network handling. False for any path
    // on a server.
    virtual bool items_local_unelevated(std::vector<std::string> const& paths) const = 0;

    // During a drag: whether the pointer is over another top-level window than `window`, whether
    // Esc is down, and the top-level window under the pointer with the pointer in its client
    // coordinates. Forwarded.
    virtual bool pointer_over_other_window(void* window) const = 0;
    virtual bool escape_key_down() const = 0;
    virtual std::optional<PointerSpot> window_under_pointer() const = 0;

    // The Recent-items shortcuts to the path deleted. Forwarded.
    virtual Result<void, AppError> forget_recent_item(std::string_view path) const = 0;

    // Whether a drive root stands for a removable or optical drive or a disk on an external bus.
    // False for a path on a server.
    virtual bool is_external_drive(std::string_view root) const = 0;
    // Whether the path's drive is an optical drive. False for a path on a server.
    virtual bool is_optical_drive(std::string_view path) const = 0;
    // Whether an optical drive holds a disc, and whether it is blank. Not optical for a path on a
    // server.
    virtual OpticalMedia optical_media_state(std::string_view root) const = 0;
    // The system's format dialog for the drive, owned by `owner` when it is given. Refused for a
    // path on a server.
    virtual Result<void, AppError> format_drive(std::string_view path, void* owner) const = 0;
    // Ejects the drive. Forwarded.
    virtual Result<void, AppError> eject(std::string_view path) const = 0;

    // The terminal command (as the settings hold it) started in a folder. Refused for a folder on
    // a server.
    virtual Result<void, AppError> open_terminal_here(std::string_view command, std::string_view folder) const = 0;
    // A program started with arguments, not waited for. Forwarded.
    virtual Result<void, AppError> start_program(
        std::string_view program, std::vector<std::string> const& arguments) const = 0;
    // A file run through the shell in its folder. Refused for a file on a server.
    virtual Result<void, AppError> run_with_shell(
        std::string_view file, std::vector<std::string> const& arguments) const = 0;
    // A message written into another program's named pipe. Forwarded.
    virtual Result<void, AppError> send_to_pipe(std::string_view pipe, std::span<uint8_t const> message) const = 0;

    // The calendar fields of a file time in the current zone; none before 1970. Forwarded.
    virtual std::optional<LocalTime> local_time_of(FileTimeCount time) const = 0;

    // Bytes in the system's ANSI code page as text. Forwarded.
    virtual std::string decode_ansi_text(std::span<uint8_t const> bytes) const = 0;

    // The autostart shortcut (started with "--background") written or removed. Forwarded.
    virtual Result<void, AppError> set_autostart(bool on) const = 0;
    // The Start-menu shortcut written or removed. Forwarded.
    virtual Result<void, AppError> set_start_menu_shortcut(bool on) const = 0;
    // The AppUserModelID the process runs under, when it has one. Forwarded.
    virtual std::optional<std::string> app_user_model_id() const = 0;
    // The user's taskbar pins to this program given its app ID; how many were changed.
    // Forwarded.
    virtual Result<size_t, AppError> give_taskbar_pins_app_id() const = 0;
};

// What the Windows form asks the system about local paths: whether the process runs elevated
// (asked once per process), and whether a drive letter's drive is a network drive.
struct LocalPathFacts {
    virtual ~LocalPathFacts() = default;
    virtual bool process_elevated() const = 0;
    virtual bool drive_is_remote(char letter) const = 0;
};

// The rule over those facts: false for the elevated process, for a path on a server, for a UNC
// path (also in its verbatim form) and for a path on a network drive; true otherwise, also for no
// paths. Device and verbatim drive paths are local.
bool items_local_unelevated_with(LocalPathFacts const& facts, std::vector<std::string> const& paths);

// The Windows form. `app_id` is the AppUserModelID the process runs under (none when it has none);
// the shortcuts and pins are given the program's own app ID either way.
std::shared_ptr<AppPlatform> windows_platform(std::optional<std::string> app_id);
// The same over the given facts of local paths (for tests).
std::shared_ptr<AppPlatform> windows_platform_with(
    std::optional<std::string> app_id, std::shared_ptr<LocalPathFacts const> facts);

// The remote form in front of `inner` (the Windows form).
std::shared_ptr<AppPlatform> remote_shell(std::shared_ptr<AppPlatform> inner);

} // namespace vumo::app
