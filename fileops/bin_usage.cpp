#include "fileops/bin_usage.h"

#include "platform/utf.h"

#include <limits>

namespace vumo::fileops {

namespace {

constexpr std::string_view cache_magic = "VUMOBIN1";
constexpr size_t entry_numbers_size = 40;

uint64_t read_u64(std::span<uint8_t const> bytes, size_t at)
{
    uint64_t value = 0;
    for (size_t i = 0; i < 8; ++i)
        value |= uint64_t { bytes[at + i] } << (8 * i);
    return value;
}

uint16_t read_u16(std::span<uint8_t const> bytes, size_t at)
{
    return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

void append_u64(std::string& out, uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

void append_u16(std::string& out, size_t value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

bool is_separator(char c) { return c == '\\' || c == '/'; }

// The next component from `at` on, skipping separators; empty at the end.
std::string_view next_component(std::string_view path, size_t& at)
{
    while (at < path.size() && is_separator(path[at]))
        ++at;
    size_t const start = at;
    while (at < path.size() && !is_separator(path[at]))
        ++at;
    return path.substr(start, at - start);
}

} // namespace

uint64_t insert_bin_usage_entry(BinUsageTable& table, std::string name, BinUsageEntry entry)
{
    remove_bin_usage_entry(table, name);
    if (entry.counts()) {
        uint64_t constexpr most = std::numeric_limits<uint64_t>::max();
        table.total = entry.item_size > most - table.total ? most : table.total + entry.item_size;
    }
    table.entries.insert_or_assign(std::move(name), entry);
    return table.total;
}

void remove_bin_usage_entry(BinUsageTable& table, std::string const& name)
{
    auto const found = table.entries.find(name);
    if (found == table.entries.end())
        return;
    if (found->second.counts())
        table.total = table.total > found->second.item_size ? table.total - found->second.item_size : 0;
    table.entries.erase(found);
}

std::optional<BinUsageEntry> bin_usage_entry_of(
    std::span<uint8_t const> head, uint64_t mtime_ns, uint64_t record_size, uint64_t generation)
{
    if (head.size() < record_head_size)
        return std::nullopt;
    return BinUsageEntry { mtime_ns, record_size, read_u64(head, 0), read_u64(head, 8), read_u64(head, 16),
        generation };
}

uint64_t record_time_ns(std::optional<int64_t> file_time)
{
    constexpr int64_t unix_epoch = 116'444'736'000'000'000; // 1970 in 100 ns since 1601
    if (!file_time || *file_time < unix_epoch)
        return unknown_record_time;
    uint64_t const ticks = static_cast<uint64_t>(*file_time - unix_epoch);
    if (ticks > (unknown_record_time - 1) / 100)
        return unknown_record_time;
    return ticks * 100;
}

bool same_bin_path(std::string_view a, std::string_view b)
{
    size_t at_a = 0;
    size_t at_b = 0;
    for (;;) {
        auto const one = next_component(a, at_a);
        auto const other = next_component(b, at_b);
        if (one != other)
            return false;
        if (one.empty())
            return true;
    }
}

std::optional<std::string> bin_usage_cache_name(std::string_view folder)
{
    if (folder.size() < 2 || folder[1] != ':' || !is_valid_utf8(folder))
        return std::nullopt;
    char letter = folder[0];
    if (letter >= 'a' && letter <= 'z')
        letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z')
        return std::nullopt;
    return std::string(1, letter) + ".bin";
}

std::string bin_usage_cache_bytes(std::string_view folder, BinUsageTable const& table)
{
    if (!is_valid_utf8(folder) || folder.size() > 0xFFFF)
        return {};
    std::string out(cache_magic);
    append_u16(out, folder.size());
    out += folder;
    for (auto const& [name, entry] : table.entries) {
        if (name.size() > 0xFFFF)
            continue;
        append_u16(out, name.size());
        out += name;
        for (uint64_t const value :
            { entry.record_mtime_ns, entry.record_size, entry.version, entry.item_size, entry.deleted })
            append_u64(out, value);
    }
    return out;
}

std::optional<std::vector<std::pair<std::string, BinUsageEntry>>> read_bin_usage_cache(
    std::span<uint8_t const> bytes, std::string_view folder)
{
    auto text = [&](size_t at, size_t length) {
        return std::string_view(reinterpret_cast<char const*>(bytes.data()) + at, length);
    };
    if (bytes.size() < cache_magic.size() + 2 || text(0, cache_magic.size()) != cache_magic)
        return std::nullopt;
    size_t const path_length = read_u16(bytes, 8);
    if (bytes.size() < 10 + path_length)
        return std::nullopt;
    auto const path = text(10, path_length);
    if (!is_valid_utf8(path) || !same_bin_path(path, folder))
        return std::nullopt;
    std::vector<std::pair<std::string, BinUsageEntry>> entries;
    size_t at = 10 + path_length;
    while (at < bytes.size()) {
        if (bytes.size() - at < 2)
            return std::nullopt;
        size_t const name_length = read_u16(bytes, at);
        at += 2;
        if (bytes.size() - at < name_length)
            return std::nullopt;
        auto const name = text(at, name_length);
        if (!is_valid_utf8(name))
            return std::nullopt;
        at += name_length;
        if (bytes.size() - at < entry_numbers_size)
            return std::nullopt;
        BinUsageEntry entry { read_u64(bytes, at), read_u64(bytes, at + 8), read_u64(bytes, at + 16),
            read_u64(bytes, at + 24), read_u64(bytes, at + 32), 0 };
        at += entry_numbers_size;
        entries.emplace_back(std::string(name), entry);
    }
    return entries;
}

} // namespace vumo::fileops
