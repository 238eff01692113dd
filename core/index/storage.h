#pragma once

// The name index: every indexed file and folder of the indexed volumes in one table of parallel
// columns, indexed by entry number, with one arena of name records beside them. The table is
// built once, saved, loaded by mapping the saved file, and never changed once readers have it:
// a change makes a new index. Any number of threads may read an index that nobody writes.
//
// Defined in storage.cpp (columns, name records, entries) and storage_paths.cpp (paths).

#include "core/model/entry.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vumo::core::index {

// Read-only bytes that mapped columns point into, such as a memory-mapped index file. Shared by
// every column made over it; it stays open until the last of them lets go.
class IndexMap {
public:
    virtual ~IndexMap() = default;
    virtual std::span<uint8_t const> bytes() const = 0;
};

// An IndexMap over bytes held in memory: for tests and for files read rather than mapped.
class BufferIndexMap final : public IndexMap {
public:
    explicit BufferIndexMap(std::vector<uint8_t> bytes)
        : m_bytes(std::move(bytes))
    {
    }
    std::span<uint8_t const> bytes() const override { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

// A run of fixed-width elements, either owned (a growable buffer) or a window into an IndexMap.
// The first write to a mapped column copies its elements and lets go of the map. Elements are
// stored in the host's order, which is little-endian on every target of this program.
template<class T> class IndexColumn {
public:
    IndexColumn() = default;
    explicit IndexColumn(std::vector<T> elements)
        : m_owned(std::move(elements))
    {
    }

    // A window of `count` elements at byte `offset` of the map. The caller has checked that the
    // window lies inside the map and that the offset is aligned for T.
    static IndexColumn mapped(std::shared_ptr<IndexMap const> map, uint64_t offset, size_t count)
    {
        IndexColumn column;
        column.m_data = count == 0 ? nullptr : reinterpret_cast<T const*>(map->bytes().data() + offset);
        column.m_count = count;
        column.m_map = std::move(map);
        return column;
    }

    size_t size() const { return m_map ? m_count : m_owned.size(); }
    bool empty() const { return size() == 0; }
    bool is_mapped() const { return m_map != nullptr; }
    std::span<T const> as_slice() const
    {
        return m_map ? std::span<T const>(m_data, m_count) : std::span<T const>(m_owned);
    }
    T const& operator[](size_t i) const { return as_slice()[i]; }
    size_t capacity() const { return m_map ? m_count : m_owned.capacity(); }

    void push(T value)
    {
        make_owned();
        if (m_owned.size() == m_owned.capacity())
            m_owned.reserve(m_owned.size() + std::max<size_t>(m_owned.size() / 2, 4096));
        m_owned.push_back(value);
    }

    // Bytes of the names arena, appended in one run.
    void append(std::span<T const> values)
    {
        make_owned();
        if (m_owned.size() + values.size() > m_owned.capacity())
            m_owned.reserve(m_owned.size() + std::max({ values.size(), m_owned.capacity() / 2, size_t(4096) }));
        m_owned.insert(m_owned.end(), values.begin(), values.end());
    }

    // The owned elements, writable; a mapped column is copied first.
    std::vector<T>& owned()
    {
        make_owned();
        return m_owned;
    }

    void shrink_to_fit()
    {
        if (!m_map)
            m_owned.shrink_to_fit();
    }

private:
    void make_owned()
    {
        if (!m_map)
            return;
        m_owned.assign(m_data, m_data + m_count);
        m_map.reset();
        m_data = nullptr;
        m_count = 0;
    }

    std::vector<T> m_owned;
    std::shared_ptr<IndexMap const> m_map;
    T const* m_data = nullptr;
    size_t m_count = 0;
};

// A position in a volume's change journal, kept and handed back unchanged.
struct Cursor {
    uint64_t journal = 0;
    int64_t usn = 0; // the next update sequence number to read

    friend bool operator==(Cursor const&, Cursor const&) = default;
};

// The four kind flags of an entry, stored in bits 28 to 31 of EntryRecord::parent_kind.
namespace kind {
inline constexpr uint8_t folder = 0x1; // a folder, or a link whose target is a folder
inline constexpr uint8_t hidden = 0x2;
inline constexpr uint8_t link = 0x4; // a symbolic link or junction
// On a folder: its contents are not in the index. On a file: offline.
inline constexpr uint8_t not_indexed = 0x8;
} // namespace kind

inline constexpr uint32_t no_parent = 0x0FFFFFFF;
inline constexpr uint32_t max_entries = 0x0FFFFFFF; // entry numbers run to 0x0FFFFFFE
inline constexpr uint32_t large_size_mark = 0xFFFFFFFF;
inline constexpr size_t max_name_bytes = 16383;
inline constexpr uint32_t records_per_block = 4096;
inline constexpr size_t summary_value_count = 11;

struct EntryRecord {
    uint32_t parent_kind = 0; // bits 0-27 the parent (no_parent for a root entry), 28-31 kind flags
    uint32_t name_offset = 0; // of the entry's record in the names arena

    uint32_t parent() const { return parent_kind & 0x0FFFFFFF; }
    uint8_t kind() const { return static_cast<uint8_t>(parent_kind >> 28); }
    // A folder whose children are in the index.
    bool is_indexed_folder() const { return (parent_kind & 0xD0000000) == 0x10000000; }
    // A folder (not a link) whose contents are left out or summarised.
    bool is_unindexed_folder() const { return (parent_kind & 0xD0000000) == 0x90000000; }
    bool is_offline_file() const { return (parent_kind & 0xD0000000) == 0x80000000; }

    friend bool operator==(EntryRecord const&, EntryRecord const&) = default;
};
static_assert(sizeof(EntryRecord) == 8);

// The index kind flags of a file model kind, and back. The not-indexed and hidden flags do not
// come from the kind.
uint8_t index_kind(EntryKind kind);
EntryKind entry_kind_of(uint8_t index_kind);

// Read-only, hidden, system and archive in the index's one byte.
constexpr uint8_t index_attributes(uint32_t windows_attributes)
{
    return static_cast<uint8_t>((windows_attributes & 7) | ((windows_attributes >> 2) & 8));
}

// Offline, recall on open, recall on data access: the file's data is not on the volume.
constexpr bool is_offline(uint32_t windows_attributes)
{
    return (windows_attributes & (0x1000 | 0x40000 | 0x400000)) != 0;
}

// Whole seconds since 1970 (0 unknown) as a Windows file time, and back (0 for unknown, before
// 1970 or not a time; 0xFFFFFFFF past the u32 range).
constexpr FileTime file_time_of(uint32_t mtime)
{
    return static_cast<FileTime>(mtime) * 10'000'000 + 116'444'736'000'000'000;
}
uint32_t mtime_of(std::optional<FileTime> time);

// Which bytes a text holds, one bit per letter (ASCII case folded), one for all digits, one for
// every byte of 0x80 or more, and one each for '.', '_', '-' and ' '. A name lacking a bit of a
// query's mask cannot match it.
using CharMask = uint32_t;
CharMask char_mask(std::string_view text);

// One name record of the arena, as read.
struct NameView {
    std::string_view name;
    CharMask mask = 0;
    // Every reading with its length prefix (one byte below 127, or 0x7F and two 7-bit bytes).
    std::string_view readings;
    CharMask readings_mask = 0;
    uint8_t reading_count = 0;
    uint64_t next_offset = 0; // where the next record starts
};

// None when the bytes at `offset` are not a whole, well-formed record.
std::optional<NameView> read_name_record(std::span<uint8_t const> names, uint64_t offset);

// The readings of a record one by one, stopping after `count` or at a malformed prefix.
std::vector<std::string_view> split_readings(std::string_view readings, uint8_t count);

// Parent-to-children tables, made when an index is installed.
struct ChildLists {
    std::vector<uint64_t> parent_bits; // bit p set: entry p is somebody's parent
    std::vector<uint32_t> word_ranks; // set bits in the words before each word
    std::vector<uint32_t> child_offsets; // per parent rank, into `children`; one more at the end
    std::vector<uint32_t> children; // grouped by parent, ascending within a parent
    std::vector<uint32_t> root_entries; // entries without a parent, ascending

    // The children of `entry`, ascending; empty for an entry that is nobody's parent.
    std::span<uint32_t const> children_of(uint32_t entry) const;
};

// The names written so far, by the FNV-1a-64 hash of their bytes, so that a build writes each
// distinct name once. Open addressing; a slot holds a record's offset and the hash's high 32 bits,
// which place the slot and spare most reads of names from the arena.
class NameDedup {
public:
    // The offset of the record of a name with these bytes, if one was inserted.
    std::optional<uint32_t> find(std::span<uint8_t const> arena, uint64_t hash, std::string_view name) const;
    void insert(uint64_t hash, uint32_t name_offset);
    size_t size() const { return m_count; }
    // Room for this many names in all without growing on the way.
    void reserve(size_t names);
    // Starts loading the slots that finds of these hashes read first, then the records of those
    // whose tags match, so that a run of finds waits for memory once rather than once per name.
    // Changes nothing.
    void prefetch(std::span<uint8_t const> arena, std::span<uint64_t const> hashes) const;

private:
    void grow();
    void rehash(size_t slot_count);
    void place(uint64_t slot);

    static constexpr uint64_t empty_slot = UINT64_MAX;
    std::vector<uint64_t> m_slots;
    size_t m_count = 0;
};

uint64_t fnv1a_64(std::string_view bytes);

struct GlobalIndex {
    IndexColumn<EntryRecord> entries;
    IndexColumn<uint32_t> sizes; // large_size_mark: look in the large-size table
    IndexColumn<uint32_t> large_size_entries; // ascending
    IndexColumn<uint64_t> large_sizes;
    IndexColumn<uint32_t> mtimes; // whole seconds since 1970, 0 unknown
    IndexColumn<uint8_t> attributes; // index_attributes
    IndexColumn<uint32_t> summary_entries; // folders whose contents are summarised, ascending
    IndexColumn<uint64_t> summary_values; // summary_value_count per summary entry
    IndexColumn<uint8_t> names; // name records, each at a multiple of 4, valid UTF-8 throughout
    IndexColumn<uint32_t> name_block_offsets; // offset of record 0, 4096, 8192, ...
    std::vector<std::string> roots; // root paths such as C:\, in build order
    std::vector<std::optional<Cursor>> journal_cursors; // per root; a missing element is none
    std::optional<ChildLists> child_lists;
    uint64_t name_record_count = 0;
    uint64_t generation = 0;
    std::optional<NameDedup> name_dedup; // only while building
    uint32_t settings_fingerprint = 0;
    bool skip_build_dirs = false;

    uint32_t entry_count() const { return static_cast<uint32_t>(entries.size()); }
};

// The values of a summary slot, in order.
namespace summary {
inline constexpr size_t total_bytes = 0; // 0xFFFFFFFFFFFFFFFF: the summary cannot be used
inline constexpr size_t allocated_bytes = 1;
inline constexpr size_t file_count = 2;
inline constexpr size_t folder_count = 3;
inline constexpr size_t class_bytes = 4; // 4 + extension_index_class
} // namespace summary

// Appends the record of a name of at most max_name_bytes bytes, with its pinyin readings when it
// has some.
void write_name_record(GlobalIndex& index, std::string_view name);

struct PushResult {
    bool added = false;
    uint32_t entry = 0; // the number the entry got, or would have got
};

// Appends an entry. Refused, changing nothing, for a name longer than max_name_bytes or not
// UTF-8, a full table, or a full arena.
PushResult push_entry(GlobalIndex& index, uint32_t parent, std::string_view name, uint8_t kind, uint64_t size,
    uint32_t mtime, uint8_t attributes);

// A hint before adding a run of entries: starts the memory reads that push_entry makes to look up
// these names among those written so far. Changes nothing.
void prefetch_names(GlobalIndex const& index, std::span<std::string_view const> names);

// The entry's name; empty when its record does not read.
std::string_view entry_name(GlobalIndex const& index, uint32_t entry);
std::optional<NameView> entry_name_record(GlobalIndex const& index, uint32_t entry);
uint64_t entry_size(GlobalIndex const& index, uint32_t entry);
// The full path from the root entry down; empty for an entry number out of range.
std::string entry_path(GlobalIndex const& index, uint32_t entry);

// The components of `path` below `root`, empty when they are the same place, none when the path
// is not at or below the root.
std::optional<std::vector<std::string>> relative_components(std::string_view path, std::string_view root);
// Two path components naming one thing on a Windows volume; `a` is the root's.
bool components_equal(std::string_view a, std::string_view b);

} // namespace vumo::core::index
