#include "indexd/usn.h"

#include "platform/utf.h"

#include <cstring>

namespace vumo::indexd {

namespace {

template<class T> T read_at(std::span<std::byte const> bytes, size_t offset)
{
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

struct Layout {
    size_t min_length;
    size_t parent;
    size_t usn;
    size_t reason;
    size_t attributes;
    size_t name_length;
    size_t name_offset;
    bool wide_ids;
};

constexpr Layout version_2 { 60, 16, 24, 40, 52, 56, 58, false };
constexpr Layout version_3 { 76, 24, 40, 56, 68, 72, 74, true };

std::optional<JournalRecord> parse_record(std::span<std::byte const> record)
{
    auto const major = read_at<uint16_t>(record, 4);
    Layout const* layout = major == 2 ? &version_2 : major == 3 ? &version_3 : nullptr;
    if (!layout || record.size() < layout->min_length)
        return std::nullopt;
    auto const name_length = read_at<uint16_t>(record, layout->name_length);
    auto const name_offset = read_at<uint16_t>(record, layout->name_offset);
    if (name_length % 2 != 0 || size_t { name_offset } + name_length > record.size())
        return std::nullopt;

    JournalRecord out;
    if (layout->wide_ids) {
        out.file = { read_at<uint64_t>(record, 8), read_at<uint64_t>(record, 16) };
        out.parent = { read_at<uint64_t>(record, 24), read_at<uint64_t>(record, 32) };
    } else {
        out.file = { read_at<uint64_t>(record, 8), 0 };
        out.parent = { read_at<uint64_t>(record, 16), 0 };
    }
    out.usn = read_at<int64_t>(record, layout->usn);
    out.reason = read_at<uint32_t>(record, layout->reason);
    out.attributes = read_at<uint32_t>(record, layout->attributes);
    std::wstring name(name_length / 2, L'\0');
    for (size_t i = 0; i < name.size(); ++i)
        name[i] = static_cast<wchar_t>(read_at<uint16_t>(record, name_offset + 2 * i));
    out.name = to_wtf8(name);
    return out;
}

} // namespace

std::optional<JournalRead> parse_journal_batch(std::span<std::byte const> bytes)
{
    if (bytes.size() > journal_read_bytes)
        bytes = {};
    if (bytes.size() < 8)
        return std::nullopt;
    JournalRead batch;
    batch.next = read_at<int64_t>(bytes, 0);
    size_t at = 8;
    while (bytes.size() - at >= 8) {
        auto const length = read_at<uint32_t>(bytes, at);
        if (length < 8 || length > bytes.size() - at || length % 8 != 0)
            break;
        if (auto record = parse_record(bytes.subspan(at, length)))
            batch.records.push_back(std::move(*record));
        at += length;
    }
    return batch;
}

} // namespace vumo::indexd
