#include "indexd/mft_records.h"

#include "platform/utf.h"

#include <cstring>
#include <limits>

namespace vumo::indexd {

namespace {

template<class T> T load(std::span<uint8_t const> bytes, size_t offset)
{
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

constexpr uint64_t low_48_bits = (uint64_t(1) << 48) - 1;
constexpr uint64_t file_time_1970 = 116444736000000000ull;
// 2^32 seconds after 1970, in 100-ns units since 1601: the first time a u32 cannot hold.
constexpr uint64_t file_time_u32_end = 159394408960000000ull;
constexpr size_t max_name_bytes = 65535;
constexpr uint64_t max_pool_bytes = uint64_t(1) << 32;

// NTFS names are UTF-16 and may hold unpaired surrogates; the listing carries UTF-8.
void append_utf16_name(std::string& out, std::span<uint8_t const> units)
{
    size_t const count = units.size() / 2;
    for (size_t i = 0; i < count; ++i) {
        char32_t const unit = load<uint16_t>(units, 2 * i);
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < count) {
            char32_t const next = load<uint16_t>(units, 2 * (i + 1));
            if (next >= 0xDC00 && next < 0xE000) {
                append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
                ++i;
                continue;
            }
        }
        append_utf8(out, unit >= 0xD800 && unit < 0xE000 ? U'\uFFFD' : unit);
    }
}

RecordFacts& facts_for(MftListing& listing, uint64_t record)
{
    if (listing.records.size() <= record)
        listing.records.resize(record + 1);
    return listing.records[record];
}

void add_name(MftListing& listing, uint32_t target, std::span<uint8_t const> value)
{
    if (value.size() <= 65)
        return;
    uint8_t const length = value[64];
    uint8_t const name_space = value[65];
    if (name_space == 2 || 66 + 2 * size_t(length) > value.size())
        return;
    uint64_t const parent_reference = load<uint64_t>(value, 0);
    if ((parent_reference & 0x0000FFFF00000000ull) != 0)
        return;
    auto const parent = static_cast<uint32_t>(parent_reference);

    RecordFacts& facts = facts_for(listing, target);
    uint32_t const name_flags = load<uint32_t>(value, 56);
    if (facts.reparse_tag == 0 && (name_flags & 0x400) != 0)
        facts.reparse_tag = load<uint32_t>(value, 60);

    std::string text;
    append_utf16_name(text, value.subspan(66, 2 * size_t(length)));
    // A file with both a POSIX and a Win32 name that are equal under one folder, or a record
    // read twice through an extension, would otherwise list the same name twice.
    for (auto it = listing.names.rbegin(); it != listing.names.rend() && it->record == target; ++it) {
        if (it->parent == parent && listing.name_of(*it) == text)
            return;
    }
    if (text.size() > max_name_bytes || listing.name_bytes.size() >= max_pool_bytes)
        return;
    NameEntry const entry { parent, target, static_cast<uint32_t>(listing.name_bytes.size()),
        static_cast<uint16_t>(text.size()) };
    // The pool may pass 4 GiB by this one name; offsets stay exact because the entry starts below.
    listing.name_bytes += text;
    listing.names.push_back(entry);
}

} // namespace

bool apply_fixups(std::span<uint8_t> record, uint64_t bytes_per_sector)
{
    size_t const n = record.size();
    if (n < 8 || bytes_per_sector < 2 || bytes_per_sector > n || std::memcmp(record.data(), "FILE", 4) != 0)
        return false;
    uint64_t const offset = load<uint16_t>(record, 4);
    uint64_t const count = load<uint16_t>(record, 6);
    if (count < 2 || (count - 1) * bytes_per_sector > n || offset + 2 * count > n)
        return false;
    uint8_t const* const sequence = record.data() + offset;
    for (uint64_t i = 1; i < count; ++i) {
        uint8_t* const tail = record.data() + i * bytes_per_sector - 2;
        if (tail[0] != sequence[0] || tail[1] != sequence[1])
            return false;
    }
    for (uint64_t i = 1; i < count; ++i)
        std::memcpy(record.data() + i * bytes_per_sector - 2, sequence + 2 * i, 2);
    return true;
}

std::optional<std::span<uint8_t const>> RecordAttribute::resident_value() const
{
    uint64_t const length = load<uint32_t>(bytes, 16);
    uint64_t const offset = load<uint16_t>(bytes, 20);
    if (offset + length > bytes.size())
        return std::nullopt;
    return bytes.subspan(offset, length);
}

std::vector<RecordAttribute> record_attributes(std::span<uint8_t const> record)
{
    std::vector<RecordAttribute> attributes;
    if (record.size() < 28)
        return attributes;
    uint64_t const limit = std::min<uint64_t>(load<uint32_t>(record, 24), record.size());
    uint64_t offset = load<uint16_t>(record, 20);
    while (offset + 4 <= record.size()) {
        uint32_t const type = load<uint32_t>(record, offset);
        if (type == 0xFFFFFFFF || offset + 8 > record.size())
            break;
        uint64_t const length = load<uint32_t>(record, offset + 4);
        if (length < 24 || offset + length > limit)
            break;
        attributes.push_back({ type, record.subspan(offset, length) });
        offset += length;
    }
    return attributes;
}

std::optional<std::vector<DataRun>> decode_data_runs(std::span<uint8_t const> attribute)
{
    if (attribute.size() < 34 || attribute[8] == 0)
        return std::nullopt;
    size_t position = load<uint16_t>(attribute, 32);
    if (position >= attribute.size())
        return std::nullopt;
    uint64_t vcn = load<uint64_t>(attribute, 16);
    int64_t lcn = 0;
    std::vector<DataRun> runs;
    while (position < attribute.size() && attribute[position] != 0) {
        unsigned const length_size = attribute[position] & 0x0F;
        unsigned const offset_size = attribute[position] >> 4;
        if (length_size == 0 || length_size > 8 || offset_size > 8)
            return std::nullopt;
        if (position + 1 + length_size + offset_size > attribute.size())
            return std::nullopt;
        uint64_t clusters = 0;
        for (unsigned i = 0; i < length_size; ++i)
            clusters |= uint64_t(attribute[position + 1 + i]) << (8 * i);
        if (clusters == 0)
            return std::nullopt;
        bool const allocated = offset_size != 0;
        if (allocated) {
            uint64_t raw = 0;
            for (unsigned i = 0; i < offset_size; ++i)
                raw |= uint64_t(attribute[position + 1 + length_size + i]) << (8 * i);
            // Sign-extend the delta from its stored width.
            if (offset_size < 8 && (raw >> (8 * offset_size - 1)) & 1)
                raw |= ~uint64_t(0) << (8 * offset_size);
            int64_t next = 0;
            if (__builtin_add_overflow(lcn, static_cast<int64_t>(raw), &next) || next < 0)
                return std::nullopt;
            lcn = next;
        }
        runs.push_back({ allocated, static_cast<uint64_t>(lcn), vcn, clusters });
        if (__builtin_add_overflow(vcn, clusters, &vcn))
            return std::nullopt;
        position += 1 + length_size + offset_size;
    }
    return runs;
}

uint32_t unix_seconds_from_file_time(uint64_t file_time)
{
    if (file_time < file_time_1970 || file_time >= file_time_u32_end)
        return 0;
    return static_cast<uint32_t>(file_time / 10000000 - 11644473600ull);
}

void parse_mft_record(RecordSink& sink, uint64_t number, std::span<uint8_t> record)
{
    if (!apply_fixups(record, sink.bytes_per_sector) || record.size() < 24)
        return;
    std::span<uint8_t const> const bytes = record;
    uint16_t const record_flags = load<uint16_t>(bytes, 22);
    if ((record_flags & 0x0001) == 0)
        return;
    MftListing& listing = sink.listing;

    uint64_t target = number;
    uint64_t const base = record.size() >= 40 ? load<uint64_t>(bytes, 32) & low_48_bits : 0;
    if (base != 0) {
        if (base >= sink.record_limit || base >= (uint64_t(1) << 32))
            return;
        target = base;
    } else {
        RecordFacts& facts = facts_for(listing, target);
        facts.flags |= record_flag::in_use;
        if (record_flags & 0x0002) {
            facts.flags |= record_flag::directory;
            facts.attributes |= 0x10;
        }
    }

    for (RecordAttribute const& attribute : record_attributes(bytes)) {
        switch (attribute.type) {
        case attribute_standard_information: {
            if (!attribute.resident())
                break;
            auto const value = attribute.resident_value();
            if (!value || value->size() < 36)
                break;
            RecordFacts& facts = facts_for(listing, target);
            facts.mtime = unix_seconds_from_file_time(load<uint64_t>(*value, 8));
            facts.attributes |= load<uint32_t>(*value, 32);
            break;
        }
        case attribute_file_name: {
            if (!attribute.resident())
                break;
            if (auto const value = attribute.resident_value())
                add_name(listing, static_cast<uint32_t>(target), *value);
            break;
        }
        case attribute_data: {
            if (!attribute.unnamed())
                break;
            if (attribute.resident()) {
                auto const value = attribute.resident_value();
                if (!value)
                    break;
                RecordFacts& facts = facts_for(listing, target);
                facts.size = value->size();
                facts.flags |= record_flag::has_size;
            } else if (attribute.bytes.size() >= 56 && load<uint64_t>(attribute.bytes, 16) == 0) {
                RecordFacts& facts = facts_for(listing, target);
                facts.size = load<uint64_t>(attribute.bytes, 48);
                facts.flags |= record_flag::has_size;
            }
            break;
        }
        case attribute_reparse_point: {
            if (!attribute.resident())
                break;
            auto const value = attribute.resident_value();
            if (value && value->size() >= 4)
                facts_for(listing, target).reparse_tag = load<uint32_t>(*value, 0);
            break;
        }
        default:
            break;
        }
    }
}

} // namespace vumo::indexd
