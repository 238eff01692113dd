#pragma once

// Reading one record of a host message line with the lenient rules both hosts share: an object
// whose keys come in any order (unknown keys skipped whatever their value, a known key given twice
// refused), or an array of the fields' values in their order. Built on the strict pull reader of
// core/json; the caller reads each field's value itself.

#include "core/json/reader.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vumo::core::internal {

enum class FieldRead : uint8_t {
    Taken, // the field's value was read
    Unknown, // not a field of the record: its value is to be skipped
    Failed, // the value is not what the field takes: the line is refused
};

// Reads an object record; `field` is called for each key with the reader positioned at its value.
// False when the object is malformed, a known key repeats or `field` fails.
inline bool read_object_record(
    json::Reader& reader, std::function<FieldRead(std::string_view key, json::Reader&)> const& field)
{
    if (!reader.begin_object("record"))
        return false;
    std::vector<std::string> seen;
    for (;;) {
        auto key = reader.next_key_before_colon();
        if (!key)
            return false;
        if (!*key)
            return true;
        std::string const name(**key);
        if (!reader.read_colon())
            return false;
        auto const result = field(name, reader);
        if (result == FieldRead::Failed)
            return false;
        if (result == FieldRead::Unknown) {
            if (!reader.read_value())
                return false;
            continue;
        }
        for (auto const& earlier : seen) {
            if (earlier == name)
                return false;
        }
        seen.push_back(name);
    }
}

// Reads an array record of exactly `count` values; `element` reads value i.
inline bool read_array_record(
    json::Reader& reader, size_t count, std::function<bool(size_t, json::Reader&)> const& element)
{
    if (!reader.begin_array("record"))
        return false;
    for (size_t i = 0; i < count; ++i) {
        auto more = reader.next_element();
        if (!more || !*more || !element(i, reader))
            return false;
    }
    auto more = reader.next_element();
    return more && !*more;
}

// A whole line: one value and nothing after it but white space.
inline bool at_line_end(json::Reader& reader) { return reader.expect_end().has_value(); }

inline std::optional<uint64_t> read_u64(json::Reader& reader, uint64_t max)
{
    auto value = reader.read_unsigned(max, "an unsigned integer");
    if (!value)
        return std::nullopt;
    return *value;
}

} // namespace vumo::core::internal
