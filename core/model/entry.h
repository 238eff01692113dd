#pragma once

// One listed item: a file, a folder or a link, as a folder listing, a change batch or a search
// result holds it. Entries are values: a copy shares the texts (nothing is allocated) and copies
// the numbers; the texts made on first need (the folded name, the collation key) are shared when
// the copy is made after them. They are built on listing and watch threads and read anywhere.

#include "core/index/file_kinds.h"
#include "platform/shared_string.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace vumo {
class StringArena;
} // namespace vumo

namespace vumo::core {

// Windows file time: signed count of 100-nanosecond intervals since 1601-01-01 UTC.
using FileTime = int64_t;

// std::optional<FileTime> in eight bytes instead of sixteen, for the times every listed item
// carries: the one value no file time takes, INT64_MIN (as a Windows FILETIME, 2^63, which
// Windows refuses), stands for none. It converts to and from std::optional<FileTime>.
class OptionalFileTime {
public:
    constexpr OptionalFileTime() = default;
    constexpr OptionalFileTime(std::nullopt_t) { }
    constexpr OptionalFileTime(FileTime time)
        : m_value(time)
    {
    }
    constexpr OptionalFileTime(std::optional<FileTime> time)
        : m_value(time.value_or(none))
    {
    }
    constexpr operator std::optional<FileTime>() const
    {
        return has_value() ? std::optional<FileTime>(m_value) : std::nullopt;
    }

    constexpr bool has_value() const { return m_value != none; }
    constexpr explicit operator bool() const { return has_value(); }
    constexpr FileTime operator*() const { return m_value; }
    constexpr FileTime value_or(FileTime fallback) const { return has_value() ? m_value : fallback; }
    constexpr void reset() { m_value = none; }

    friend constexpr bool operator==(OptionalFileTime, OptionalFileTime) = default;
    // Spelled out so that neither std::optional's own comparisons nor a conversion decide.
    friend constexpr bool operator==(OptionalFileTime a, std::optional<FileTime> b) { return a == OptionalFileTime(b); }
    friend constexpr bool operator==(OptionalFileTime a, FileTime b) { return a.has_value() && a.m_value == b; }

private:
    static constexpr FileTime none = INT64_MIN;
    FileTime m_value = none;
};

// A folder, a file, or a link (symbolic link or junction) that carries the folder attribute or
// not. A link to a file counts as a file for extensions and type names; a link to a folder as a
// folder for extensions and grouping. One byte.
class EntryKind {
public:
    enum class Case : uint8_t { Folder, File, Link };

    static constexpr EntryKind folder() { return EntryKind(Case::Folder, false); }
    static constexpr EntryKind file() { return EntryKind(Case::File, false); }
    static constexpr EntryKind link(bool to_folder) { return EntryKind(Case::Link, to_folder); }

    constexpr EntryKind() = default;
    constexpr Case which() const { return static_cast<Case>(m_bits & case_mask); }
    constexpr bool is_folder() const { return which() == Case::Folder; }
    constexpr bool is_file() const { return which() == Case::File; }
    constexpr bool is_link() const { return which() == Case::Link; }
    // For a link: it carries the folder attribute. False for folders and files.
    constexpr bool to_folder() const { return (m_bits & to_folder_bit) != 0; }
    // Folders and links to folders: they group with folders and have no extension.
    constexpr bool is_folder_like() const { return is_folder() || to_folder(); }

    friend constexpr bool operator==(EntryKind, EntryKind) = default;

private:
    static constexpr uint8_t case_mask = 0x3;
    static constexpr uint8_t to_folder_bit = 0x4;
    constexpr EntryKind(Case which, bool to_folder)
        : m_bits(static_cast<uint8_t>(static_cast<uint8_t>(which) | (to_folder ? to_folder_bit : 0)))
    {
    }
    uint8_t m_bits = static_cast<uint8_t>(Case::File);
};

// Fields are public as in any plain record, but an entry's texts never change after new_entry
// made it: build a new entry instead (entry_with_display_name for another display name).
// Entries of one listing are told apart by `name`, compared byte for byte.
struct Entry {
    // The name as its creator gave it: the bare name of a folder's item, or a relative path with
    // backslashes, whose last component is the bare name.
    SharedString name;
    // Shown and sorted in place of `name`, such as a folder's localised name.
    std::optional<SharedString> display_name;
    uint64_t size = 0; // bytes; 0 for folders and links
    uint32_t attributes = 0; // Windows file attribute bits
    EntryKind kind;
    OptionalFileTime modified;
    OptionalFileTime created;
    // The locale collation key, made once on first need (see core/model/collate.h).
    OnceSharedString collation_key;

    // `name` under the full Unicode lower-case mapping, made on first need (a large listing is
    // mostly never asked for it); the very same text as `name` when that mapping changes nothing.
    // Valid while the entry lives.
    std::string_view folded_name() const;

    // name_digest of `name` as new_entry made it, 0 when unknown. Passes over a large listing
    // compare it before reading the name, which lies elsewhere in memory.
    uint32_t name_digest() const { return m_name_digest; }

private:
    friend Entry new_entry(std::string_view, EntryKind, uint64_t, std::optional<FileTime>, uint32_t, StringArena*);
    friend Entry entry_with_display_name(Entry const&, std::optional<SharedString>);
    OnceSharedString m_folded_name;
    uint32_t m_name_digest = 0;
};

// A cheap 32-bit digest of a name (its length and its first and last eight bytes), never 0;
// equal names have equal digests.
uint32_t name_digest(std::string_view name);

// `size` must be 0 for folders and links. The display name and the created time start absent.
// With an arena the texts are made there (platform/string_arena.h), as a listing makes the entries
// of a folder.
Entry new_entry(std::string_view name, EntryKind kind, uint64_t size, std::optional<FileTime> modified,
    uint32_t attributes, StringArena* arena = nullptr);

// A copy that shares the texts, with another display name (none removes it) and no collation key.
Entry entry_with_display_name(Entry const& entry, std::optional<SharedString> display_name);

// The extension in lower case, a view into the entry's folded name: the text after the last dot
// of the last backslash-separated component; empty for folders and links to folders, for names
// without a dot and for names whose only dot comes first (".gitignore").
std::string_view entry_extension(Entry const& entry);

// png, jpg, gif, bmp, tif, jpeg, jfif, webp and tiff, in lower case only.
bool is_image_extension(std::string_view extension);

// NoKind for folders and links to folders; else the kind of the entry's extension.
FileKind entry_type_category(Entry const& entry);

// A plain file whose extension no file kind claims. exe, lnk and ico count as known while the
// file's data is on disk (their icons come from the file itself).
bool is_unknown_type_file(Entry const& entry);

// The kind that the Windows facts of an item give without opening it: a reparse point whose tag
// is a name surrogate (symbolic link, junction) is a link, to a folder when it carries the folder
// attribute; other reparse points (cloud placeholders, deduplicated files) are what their
// attributes say.
EntryKind entry_kind_from_attributes(uint32_t attributes, uint32_t reparse_tag);

// What a folder enumeration tells about one item. The name is UTF-16 as Windows gives it.
struct FileFacts {
    std::wstring_view name;
    uint32_t attributes = 0;
    uint32_t reparse_tag = 0; // meaningful only with the reparse-point attribute
    uint64_t size = 0;
    std::optional<FileTime> modified;
    std::optional<FileTime> created;
};

// An entry from enumeration facts: unpaired surrogates of the name become U+FFFD, the kind comes
// from entry_kind_from_attributes, and folders and links get size 0. Texts as new_entry makes them.
Entry entry_from_file_facts(FileFacts const& facts, StringArena* arena = nullptr);

} // namespace vumo::core
