#include "core/index/storage.h"

#include "core/index/pinyin.h"
#include "platform/utf.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace vumo::core::index {

namespace {

constexpr uint8_t readings_flag = 0x10;

constexpr std::array<uint32_t, 256> make_mask_table()
{
    std::array<uint32_t, 256> table {};
    for (int c = 'a'; c <= 'z'; ++c) {
        table[c] = 1u << (c - 'a');
        table[c - 'a' + 'A'] = 1u << (c - 'a');
    }
    for (int c = '0'; c <= '9'; ++c)
        table[c] = 1u << 26;
    for (int c = 0x80; c < 0x100; ++c)
        table[c] = 1u << 27;
    table['.'] = 1u << 28;
    table['_'] = 1u << 29;
    table['-'] = 1u << 30;
    table[' '] = 1u << 31;
    return table;
}
constexpr auto mask_table = make_mask_table();

bool is_continuation(uint8_t byte) { return (byte & 0xC0) == 0x80; }

// A text range [begin, end) of the arena whose ends fall on character boundaries.
bool on_boundaries(std::span<uint8_t const> names, uint64_t begin, uint64_t end)
{
    if (end > names.size() || begin > end)
        return false;
    if (begin < names.size() && begin != end && is_continuation(names[begin]))
        return false;
    return end == names.size() || !is_continuation(names[end]);
}

// A length in its 1-or-3-byte form at `p`; advances `p` past it.
std::optional<uint64_t> read_length(std::span<uint8_t const> names, uint64_t& p)
{
    if (p >= names.size())
        return std::nullopt;
    uint8_t const b = names[p];
    if (b <= 126) {
        p += 1;
        return b;
    }
    if (b != 127 || p + 2 >= names.size() || names[p + 1] >= 0x80 || names[p + 2] >= 0x80)
        return std::nullopt;
    uint64_t const length = names[p + 1] | uint64_t(names[p + 2]) << 7;
    p += 3;
    return length;
}

size_t length_size(size_t length) { return length <= 126 ? 1 : 3; }

uint8_t* put_length(uint8_t* out, size_t length)
{
    if (length <= 126) {
        *out++ = static_cast<uint8_t>(length);
        return out;
    }
    *out++ = 0x7F;
    *out++ = static_cast<uint8_t>(length & 0x7F);
    *out++ = static_cast<uint8_t>((length >> 7) & 0x7F);
    return out;
}

uint8_t* put_text(uint8_t* out, std::string_view text)
{
    out = put_length(out, text.size());
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

uint8_t* put_mask(uint8_t* out, CharMask mask, uint8_t flags)
{
    out[0] = static_cast<uint8_t>(mask & 0x7F);
    out[1] = static_cast<uint8_t>((mask >> 7) & 0x7F);
    out[2] = static_cast<uint8_t>((mask >> 14) & 0x7F);
    out[3] = static_cast<uint8_t>((mask >> 21) & 0x7F);
    out[4] = static_cast<uint8_t>((mask >> 28) | flags);
    return out + 5;
}

// Room for `more` elements at the end of a column being built. Every page of a new buffer is
// faulted in when first written, which costs far more than the copying itself; growing fourfold
// keeps the pages written by all the smaller buffers to a third of the final column's. Past
// 16 MiB a column doubles instead, which bounds the address space it reserves and never touches
// by the larger of 48 MiB and its own size. The saved index is shrunk to fit.
template<class T> void reserve_for(std::vector<T>& column, size_t more)
{
    if (column.capacity() - column.size() >= more)
        return;
    size_t const factor = column.capacity() * sizeof(T) < (size_t(16) << 20) ? 4 : 2;
    column.reserve(std::max({ column.size() + more, column.capacity() * factor, size_t(4096) }));
}

template<class T> void append_value(IndexColumn<T>& column, T value)
{
    auto& values = column.owned();
    reserve_for(values, 1);
    values.push_back(value);
}

// Whether the record at `offset`, written by this build, holds exactly `name`. Only the length
// prefix is read, not the whole record; the bounds are checked all the same.
bool record_name_is(std::span<uint8_t const> arena, uint64_t offset, std::string_view name)
{
    uint64_t p = offset + 5;
    if (p >= arena.size())
        return false;
    uint64_t length = arena[p++];
    if (length == 127) {
        if (arena.size() - p < 2)
            return false;
        length = arena[p] | uint64_t(arena[p + 1]) << 7;
        p += 2;
    }
    return length == name.size() && arena.size() - p >= length
        && std::memcmp(arena.data() + p, name.data(), name.size()) == 0;
}

CharMask get_mask(uint8_t const* bytes)
{
    return uint32_t(bytes[0] & 0x7F) | uint32_t(bytes[1] & 0x7F) << 7 | uint32_t(bytes[2] & 0x7F) << 14
        | uint32_t(bytes[3] & 0x7F) << 21 | uint32_t(bytes[4] & 0x0F) << 28;
}

std::string_view text_at(std::span<uint8_t const> names, uint64_t begin, uint64_t end)
{
    return { reinterpret_cast<char const*>(names.data()) + begin, static_cast<size_t>(end - begin) };
}

bool is_valid_name(std::string_view name)
{
    for (unsigned char c : name)
        if (c >= 0x80)
            return is_valid_utf8(name);
    return true;
}

} // namespace

uint8_t index_kind(EntryKind kind)
{
    switch (kind.which()) {
    case EntryKind::Case::Folder:
        return index::kind::folder;
    case EntryKind::Case::Link:
        return static_cast<uint8_t>(index::kind::link | (kind.to_folder() ? index::kind::folder : 0));
    case EntryKind::Case::File:
        break;
    }
    return 0;
}

EntryKind entry_kind_of(uint8_t flags)
{
    bool const folder = (flags & index::kind::folder) != 0;
    if ((flags & index::kind::link) != 0)
        return EntryKind::link(folder);
    return folder ? EntryKind::folder() : EntryKind::file();
}

uint32_t mtime_of(std::optional<FileTime> time)
{
    if (!time || *time < 116'444'736'000'000'000)
        return 0;
    int64_t const seconds = (*time - 116'444'736'000'000'000) / 10'000'000;
    return seconds > 0xFFFFFFFF ? 0xFFFFFFFF : static_cast<uint32_t>(seconds);
}

CharMask char_mask(std::string_view text)
{
    CharMask mask = 0;
    for (unsigned char c : text)
        mask |= mask_table[c];
    return mask;
}

uint64_t fnv1a_64(std::string_view bytes)
{
    uint64_t h = 0xCBF29CE484222325;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 0x100000001B3;
    }
    return h;
}

std::optional<NameView> read_name_record(std::span<uint8_t const> names, uint64_t offset)
{
    uint64_t const n = names.size();
    if (offset > n || n - offset < 6)
        return std::nullopt;
    NameView view;
    uint8_t const flags = names[offset + 4];
    view.mask = get_mask(names.data() + offset);
    uint64_t p = offset + 5;
    auto const length = read_length(names, p);
    if (!length || *length > n - p || !on_boundaries(names, p, p + *length))
        return std::nullopt;
    view.name = text_at(names, p, p + *length);
    p += *length;
    if ((flags & readings_flag) != 0) {
        if (p >= n || names[p] >= 0x80 || n - p < 6)
            return std::nullopt;
        view.reading_count = names[p];
        view.readings_mask = get_mask(names.data() + p + 1);
        p += 6;
        uint64_t const start = p;
        for (int i = 0; i < view.reading_count; ++i) {
            auto const reading = read_length(names, p);
            if (!reading || *reading > n - p || !on_boundaries(names, p, p + *reading))
                return std::nullopt;
            p += *reading;
        }
        view.readings = text_at(names, start, p);
    }
    view.next_offset = (p + 3) & ~uint64_t(3);
    return view;
}

std::vector<std::string_view> split_readings(std::string_view readings, uint8_t count)
{
    std::vector<std::string_view> out;
    std::span<uint8_t const> bytes(reinterpret_cast<uint8_t const*>(readings.data()), readings.size());
    uint64_t p = 0;
    while (out.size() < count) {
        auto const length = read_length(bytes, p);
        if (!length || *length > bytes.size() - p)
            break;
        out.push_back(readings.substr(p, *length));
        p += *length;
    }
    return out;
}

void write_name_record(GlobalIndex& index, std::string_view name)
{
    if (index.name_record_count % records_per_block == 0 && index.names.size() < (uint64_t(1) << 32))
        index.name_block_offsets.push(static_cast<uint32_t>(index.names.size()));
    ++index.name_record_count;

    CharMask const mask = char_mask(name);
    std::vector<std::string> readings;
    size_t readings_bytes = 0;
    if ((mask & (1u << 27)) != 0) {
        for (auto& variant : pinyin_readings(name, false)) {
            if (variant.text.size() < 16384 && readings.size() < 127) {
                readings_bytes += length_size(variant.text.size()) + variant.text.size();
                readings.push_back(std::move(variant.text));
            }
        }
    }

    // The record is written in place at the end of the arena: a build writes hundreds of
    // thousands of them, and a staging buffer would copy each one twice.
    size_t size = 5 + length_size(name.size()) + name.size();
    if (!readings.empty())
        size += 6 + readings_bytes;
    size += (0 - size) & 3;
    auto& arena = index.names.owned();
    size_t const at = arena.size();
    reserve_for(arena, size);
    arena.resize(at + size);
    uint8_t* out = arena.data() + at;
    out = put_mask(out, mask, readings.empty() ? 0 : readings_flag);
    out = put_text(out, name);
    if (!readings.empty()) {
        *out++ = static_cast<uint8_t>(readings.size());
        CharMask readings_mask = 0;
        for (auto const& reading : readings)
            readings_mask |= char_mask(reading);
        out = put_mask(out, readings_mask, 0);
        for (auto const& reading : readings)
            out = put_text(out, reading);
    }
}

std::optional<uint32_t> NameDedup::find(std::span<uint8_t const> arena, uint64_t hash, std::string_view name) const
{
    if (m_slots.empty())
        return std::nullopt;
    uint32_t const tag = static_cast<uint32_t>(hash >> 32);
    size_t const mask = m_slots.size() - 1;
    for (size_t i = tag & mask;; i = (i + 1) & mask) {
        uint64_t const slot = m_slots[i];
        if (slot == empty_slot)
            return std::nullopt;
        if (static_cast<uint32_t>(slot >> 32) != tag)
            continue;
        uint32_t const offset = static_cast<uint32_t>(slot);
        if (record_name_is(arena, offset, name))
            return offset;
    }
}

void NameDedup::prefetch(std::span<uint8_t const> arena, std::span<uint64_t const> hashes) const
{
    if (m_slots.empty())
        return;
    size_t const mask = m_slots.size() - 1;
    for (uint64_t const hash : hashes)
        __builtin_prefetch(&m_slots[static_cast<size_t>(hash >> 32) & mask]);
    for (uint64_t const hash : hashes) {
        uint64_t const slot = m_slots[static_cast<size_t>(hash >> 32) & mask];
        uint32_t const offset = static_cast<uint32_t>(slot);
        if (slot != empty_slot && (slot >> 32) == (hash >> 32) && offset < arena.size())
            __builtin_prefetch(arena.data() + offset);
    }
}

void NameDedup::insert(uint64_t hash, uint32_t name_offset)
{
    if ((m_count + 1) * 2 > m_slots.size())
        grow();
    place(static_cast<uint64_t>(hash >> 32) << 32 | name_offset);
    ++m_count;
}

void NameDedup::place(uint64_t slot)
{
    size_t const mask = m_slots.size() - 1;
    size_t i = static_cast<size_t>(slot >> 32) & mask;
    while (m_slots[i] != empty_slot)
        i = (i + 1) & mask;
    m_slots[i] = slot;
}

void NameDedup::reserve(size_t names)
{
    size_t slot_count = 1024;
    while (slot_count / 2 < names)
        slot_count *= 2;
    if (slot_count > m_slots.size())
        rehash(slot_count);
}

void NameDedup::grow() { rehash(std::max<size_t>(m_slots.size() * 2, 1024)); }

void NameDedup::rehash(size_t slot_count)
{
    std::vector<uint64_t> old = std::move(m_slots);
    m_slots.assign(slot_count, empty_slot);
    for (uint64_t slot : old)
        if (slot != empty_slot)
            place(slot);
}

PushResult push_entry(GlobalIndex& index, uint32_t parent, std::string_view name, uint8_t kind, uint64_t size,
    uint32_t mtime, uint8_t attributes)
{
    uint32_t const e = index.entry_count();
    // A name that is not UTF-8 would make the arena fail its checks when the saved file is read
    // back, and every later start would rebuild.
    if (name.size() > max_name_bytes || e >= max_entries || !is_valid_name(name))
        return { false, e };
    constexpr uint64_t arena_limit = uint64_t(1) << 32;
    uint32_t name_offset = 0;
    std::optional<uint64_t> new_name_hash;
    if (index.name_dedup) {
        uint64_t const hash = fnv1a_64(name);
        if (auto const match = index.name_dedup->find(index.names.as_slice(), hash, name))
            name_offset = *match;
        else
            new_name_hash = hash;
    }
    if (!index.name_dedup || new_name_hash) {
        if (index.names.size() >= arena_limit)
            return { false, e };
        name_offset = static_cast<uint32_t>(index.names.size());
        write_name_record(index, name);
    }
    append_value(index.entries, { static_cast<uint32_t>(kind) << 28 | (parent & 0x0FFFFFFF), name_offset });
    if (new_name_hash)
        index.name_dedup->insert(*new_name_hash, name_offset);
    if (size <= 0xFFFFFFFE) {
        append_value(index.sizes, static_cast<uint32_t>(size));
    } else {
        append_value(index.sizes, large_size_mark);
        index.large_size_entries.push(e);
        index.large_sizes.push(size);
    }
    append_value(index.mtimes, mtime);
    append_value(index.attributes, attributes);
    return { true, e };
}

void prefetch_names(GlobalIndex const& index, std::span<std::string_view const> names)
{
    if (!index.name_dedup)
        return;
    std::array<uint64_t, 32> hashes;
    for (size_t at = 0; at < names.size(); at += hashes.size()) {
        size_t const count = std::min(hashes.size(), names.size() - at);
        for (size_t i = 0; i < count; ++i)
            hashes[i] = fnv1a_64(names[at + i]);
        index.name_dedup->prefetch(index.names.as_slice(), std::span(hashes).first(count));
    }
}

std::optional<NameView> entry_name_record(GlobalIndex const& index, uint32_t entry)
{
    if (entry >= index.entries.size())
        return std::nullopt;
    uint32_t const offset = index.entries[entry].name_offset;
    if (offset % 4 != 0)
        return std::nullopt;
    return read_name_record(index.names.as_slice(), offset);
}

std::string_view entry_name(GlobalIndex const& index, uint32_t entry)
{
    auto const record = entry_name_record(index, entry);
    return record ? record->name : std::string_view();
}

uint64_t entry_size(GlobalIndex const& index, uint32_t entry)
{
    if (entry >= index.sizes.size())
        return 0;
    uint32_t const s = index.sizes[entry];
    if (s != large_size_mark)
        return s;
    auto const large = index.large_size_entries.as_slice();
    auto const it = std::lower_bound(large.begin(), large.end(), entry);
    if (it == large.end() || *it != entry || size_t(it - large.begin()) >= index.large_sizes.size())
        return large_size_mark;
    return index.large_sizes[static_cast<size_t>(it - large.begin())];
}

std::span<uint32_t const> ChildLists::children_of(uint32_t entry) const
{
    size_t const word = entry / 64;
    if (word >= parent_bits.size())
        return {};
    uint64_t const bits = parent_bits[word];
    uint64_t const bit = uint64_t(1) << (entry % 64);
    if ((bits & bit) == 0)
        return {};
    size_t const rank = word_ranks[word] + static_cast<size_t>(std::popcount(bits & (bit - 1)));
    return std::span<uint32_t const>(children).subspan(
        child_offsets[rank], child_offsets[rank + 1] - child_offsets[rank]);
}

} // namespace vumo::core::index
