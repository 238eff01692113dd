#pragma once

// Facts of local items and volumes for the Properties window, the details columns and the item
// menus: the size an item takes on disk, the attributes a user may change, the program that opens
// a type, a volume's label, file system and cluster size, and the mark that a file was downloaded
// from the internet. Each is one short run of Windows calls on the calling thread.

#include "app/app_error.h"
#include "platform/error.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vumo::app {

struct ItemSize {
    uint64_t size = 0; // as the item's metadata gives it
    std::optional<uint64_t> on_disk; // the bytes it takes on its volume; none for a folder
    friend bool operator==(ItemSize const&, ItemSize const&) = default;
};

struct VolumeFacts {
    std::string label; // may be empty
    std::string file_system; // such as NTFS
    uint64_t cluster_size = 0; // bytes per allocation unit; 0 when Windows does not tell
    friend bool operator==(VolumeFacts const&, VolumeFacts const&) = default;
};

// Read-only, hidden, system, archive, temporary, offline and not content indexed.
constexpr uint32_t changeable_attributes = 0x3127;

// The attributes an item gets: its changeable ones with `set` added and `clear` taken away; none
// when they are what it has (nothing is written then). No attribute at all is written as "normal"
// (0x80), which is how Windows is told to clear them all.
std::optional<uint32_t> attributes_to_write(uint32_t current, uint32_t set, uint32_t clear);

// What the size on disk of an item with these attributes and reparse tag is: a folder that is
// not a link holds contents summed elsewhere; an offline or recall-on-access file (a cloud file
// not downloaded) takes nothing and must not be opened, or reading its size would download it.
enum class OnDisk : uint8_t {
    None,
    Zero,
    Ask,
};
OnDisk on_disk_rule(uint32_t attributes, uint32_t reparse_tag);

// The extension after the file name's last ".", none when the name has no "." or only a leading
// one (".profile").
std::optional<std::string> name_extension(std::string_view path);

// None when the item's own metadata cannot be read; a link or junction is measured as itself.
std::optional<ItemSize> size_on_disk(std::string_view path);
// For each path in order; the first failure stops (the items before it keep their change): an
// attribute that cannot be read is an I/O error, one that cannot be written the system's error.
Result<void, AppError> change_attributes(std::vector<std::string> const& paths, uint32_t set, uint32_t clear);
// The name of the program registered for the item's type, when there is one.
std::optional<std::string> associated_app_name(std::string_view path);
// Of a root such as "C:\"; none when Windows cannot tell.
std::optional<VolumeFacts> volume_facts(std::string_view root);
// Whether the file carries the downloaded-from-the-internet mark (its Zone.Identifier stream).
bool has_zone_mark(std::string_view path);
// Removing a mark that is not there fails as well.
Result<void, AppError> remove_zone_mark(std::string_view path);

} // namespace vumo::app
