#pragma once

// Hand-made NTFS file records and a volume held in memory, for the parser's and the read
// pipeline's tests: small enough to show one fault at a time.

#include "indexd/mft_reader.h"

#include <atomic>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace vumo::indexd::testing {

inline constexpr uint64_t file_time_of_1970 = 116444736000000000ull;

inline void store_bytes(std::vector<uint8_t>& out, size_t offset, void const* value, size_t size)
{
    if (out.size() < offset + size)
        out.resize(offset + size);
    std::memcpy(out.data() + offset, value, size);
}
template<class T> void store(std::vector<uint8_t>& out, size_t offset, T value)
{
    store_bytes(out, offset, &value, sizeof(T));
}

inline std::vector<uint8_t> standard_information(uint64_t file_time, uint32_t attributes)
{
    std::vector<uint8_t> value(72, 0);
    store(value, 8, file_time);
    store(value, 32, attributes);
    return value;
}

// `name_space`: 0 POSIX, 1 Win32, 2 DOS, 3 Win32 and DOS.
inline std::vector<uint8_t> file_name(
    uint64_t parent, std::u16string const& name, uint8_t name_space = 1, uint32_t flags = 0, uint32_t tag = 0)
{
    std::vector<uint8_t> value(66, 0);
    store(value, 0, parent);
    store(value, 56, flags);
    store(value, 60, tag);
    value[64] = static_cast<uint8_t>(name.size());
    value[65] = name_space;
    store_bytes(value, 66, name.data(), 2 * name.size());
    return value;
}

// Mapping pairs of (clusters, delta from the previous run's first cluster; none for sparse),
// each field written in the fewest bytes that hold it.
inline std::vector<uint8_t> mapping_pairs(std::vector<std::pair<uint64_t, std::optional<int64_t>>> const& runs)
{
    std::vector<uint8_t> out;
    for (auto const& [clusters, delta] : runs) {
        unsigned length_size = 1;
        while (length_size < 8 && (clusters >> (8 * length_size)) != 0)
            ++length_size;
        unsigned offset_size = 0;
        if (delta) {
            offset_size = 1;
            while (offset_size < 8) {
                int64_t const low = -(int64_t(1) << (8 * offset_size - 1));
                int64_t const high = (int64_t(1) << (8 * offset_size - 1)) - 1;
                if (*delta >= low && *delta <= high)
                    break;
                ++offset_size;
            }
        }
        out.push_back(static_cast<uint8_t>(length_size | (offset_size << 4)));
        for (unsigned i = 0; i < length_size; ++i)
            out.push_back(static_cast<uint8_t>(clusters >> (8 * i)));
        for (unsigned i = 0; i < offset_size; ++i)
            out.push_back(static_cast<uint8_t>(static_cast<uint64_t>(*delta) >> (8 * i)));
    }
    out.push_back(0);
    return out;
}

// A whole non-resident attribute (header and pairs), as decode_data_runs takes it.
inline std::vector<uint8_t> non_resident_attribute(
    uint32_t type, uint64_t start_vcn, uint64_t data_size, std::vector<uint8_t> const& pairs, uint8_t name_length = 0)
{
    std::vector<uint8_t> out(64, 0);
    store(out, 0, type);
    out[8] = 1;
    out[9] = name_length;
    store(out, 16, start_vcn);
    store<uint16_t>(out, 32, 64);
    store(out, 48, data_size);
    out.insert(out.end(), pairs.begin(), pairs.end());
    out.resize((out.size() + 7) / 8 * 8, 0);
    store<uint32_t>(out, 4, static_cast<uint32_t>(out.size()));
    return out;
}

class RecordBuilder {
public:
    static constexpr uint64_t sector = 512;

    explicit RecordBuilder(uint16_t flags = 1, uint64_t base = 0, size_t size = 1024)
        : m_bytes(size, 0)
    {
        std::memcpy(m_bytes.data(), "FILE", 4);
        store<uint16_t>(m_bytes, 4, 48);
        store<uint16_t>(m_bytes, 6, static_cast<uint16_t>(size / sector + 1));
        store<uint16_t>(m_bytes, 20, 56);
        store<uint16_t>(m_bytes, 22, flags);
        store<uint64_t>(m_bytes, 32, base);
    }

    RecordBuilder& resident(uint32_t type, std::vector<uint8_t> const& value, std::u16string const& name = {})
    {
        size_t const value_offset = (24 + 2 * name.size() + 7) / 8 * 8;
        std::vector<uint8_t> attribute(value_offset, 0);
        store(attribute, 0, type);
        attribute[9] = static_cast<uint8_t>(name.size());
        store<uint16_t>(attribute, 10, 24);
        store<uint32_t>(attribute, 16, static_cast<uint32_t>(value.size()));
        store<uint16_t>(attribute, 20, static_cast<uint16_t>(value_offset));
        store_bytes(attribute, 24, name.data(), 2 * name.size());
        attribute.insert(attribute.end(), value.begin(), value.end());
        attribute.resize((attribute.size() + 7) / 8 * 8, 0);
        store<uint32_t>(attribute, 4, static_cast<uint32_t>(attribute.size()));
        return raw(attribute);
    }
    RecordBuilder& raw(std::vector<uint8_t> const& attribute)
    {
        store_bytes(m_bytes, m_next, attribute.data(), attribute.size());
        m_next += attribute.size();
        return *this;
    }
    // The record as written to disk: end marker, bytes in use and the update sequence.
    std::vector<uint8_t> build(uint16_t sequence = 7) const
    {
        std::vector<uint8_t> out = m_bytes;
        store<uint32_t>(out, m_next, 0xFFFFFFFF);
        store<uint32_t>(out, 24, static_cast<uint32_t>(m_next + 8));
        store<uint32_t>(out, 28, static_cast<uint32_t>(out.size()));
        store(out, 48, sequence);
        for (size_t i = 1; i <= out.size() / sector; ++i) {
            std::memcpy(out.data() + 48 + 2 * i, out.data() + i * sector - 2, 2);
            store(out, i * sector - 2, sequence);
        }
        return out;
    }

private:
    std::vector<uint8_t> m_bytes;
    size_t m_next = 56;
};

// A volume in memory. Reads outside it, or touching `failing` bytes, fail; every read is counted.
class MemoryVolume final : public VolumeReader {
public:
    explicit MemoryVolume(size_t size)
        : bytes(size, 0)
    {
    }
    bool read_at(uint64_t offset, std::span<uint8_t> buffer) const override
    {
        reads.fetch_add(1);
        if (offset > bytes.size() || buffer.size() > bytes.size() - offset)
            return false;
        if (failing && offset < failing->second && offset + buffer.size() > failing->first)
            return false;
        std::memcpy(buffer.data(), bytes.data() + offset, buffer.size());
        return true;
    }
    void put(uint64_t offset, std::vector<uint8_t> const& data)
    {
        std::memcpy(bytes.data() + offset, data.data(), data.size());
    }

    std::vector<uint8_t> bytes;
    std::optional<std::pair<uint64_t, uint64_t>> failing; // [first, end) of bytes that fail
    mutable std::atomic<int> reads { 0 };
};

} // namespace vumo::indexd::testing
