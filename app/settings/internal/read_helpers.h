#pragma once

// What the readers of the settings document share: reading values of the document's forms from
// the JSON reader, the errors for missing and repeated fields, and the warning of a lenient key.
// Runs on the reading thread ("settings-load" or "settings-import").

#include "core/json/reader.h"
#include "core/json/value.h"
#include "platform/error.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <iterator>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vumo::app::settings_detail {

using core::json::Reader;
using core::json::ReadError;
using core::json::ReadResult;
using core::json::Value;

inline constexpr char const* log_target = "vumo_app::settings";

ReadError missing_field(Reader const& reader, std::string_view key);
ReadError duplicate_field(Reader const& reader, std::string_view key);

// Remembers which known keys of one object were seen, to refuse a second one.
class SeenKeys {
public:
    // False when the key was seen before.
    bool mark(size_t index)
    {
        if (m_bits[index / 64] & (uint64_t(1) << (index % 64)))
            return false;
        m_bits[index / 64] |= uint64_t(1) << (index % 64);
        return true;
    }
    bool has(size_t index) const { return m_bits[index / 64] & (uint64_t(1) << (index % 64)); }

private:
    uint64_t m_bits[3] = {};
};

// Any JSON number as the nearest 32-bit float. Numbers beyond the float's range become its
// largest finite value of that sign: the records hold finite floats only.
ReadResult<float> read_f32(Reader& reader);
ReadResult<uint64_t> read_u64(Reader& reader);
ReadResult<uint16_t> read_u16(Reader& reader);
ReadResult<std::vector<std::string>> read_string_list(Reader& reader);
ReadResult<std::vector<uint64_t>> read_u64_list(Reader& reader);

// null gives none; anything else is read by `read`.
template<class Read>
auto read_optional(Reader& reader, Read read)
    -> ReadResult<std::optional<typename std::remove_cvref_t<decltype(read(reader))>::value_type>>
{
    using T = typename std::remove_cvref_t<decltype(read(reader))>::value_type;
    if (VUMO_TRY(reader.take_null()))
        return std::optional<T>();
    return std::optional<T>(VUMO_TRY(read(reader)));
}

// A JSON object read as a map ordered by key; a key given twice keeps its later value.
template<class Read>
auto read_map(Reader& reader, Read read)
    -> ReadResult<std::map<std::string, typename std::remove_cvref_t<decltype(read(reader))>::value_type>>
{
    using T = typename std::remove_cvref_t<decltype(read(reader))>::value_type;
    std::map<std::string, T> map;
    VUMO_TRY(reader.begin_object("a map"));
    while (auto key = VUMO_TRY(reader.next_key())) {
        std::string owned(*key);
        map.insert_or_assign(std::move(owned), VUMO_TRY(read(reader)));
    }
    return map;
}

// Gathers the elements of a list read one at a time and gives them as a vector with room for
// exactly them. Under Wine the heap sets the pace of a read: every allocation costs, and so does
// every fresh page it hands out, and a vector grown by doubling asks for about three times the
// room it keeps. So the first elements wait on the stack and the vector is made once at the end;
// only a longer list grows on the heap.
template<class T> class ListBuilder {
public:
    static constexpr size_t staged = 32;

    void add(T element)
    {
        if (m_staged_count < staged) {
            m_staged[m_staged_count++] = std::move(element);
            return;
        }
        if (m_grown.empty()) {
            m_grown.reserve(2 * staged);
            m_grown.insert(
                m_grown.end(), std::make_move_iterator(m_staged.begin()), std::make_move_iterator(m_staged.end()));
        }
        m_grown.push_back(std::move(element));
    }

    std::vector<T> take()
    {
        if (!m_grown.empty())
            return std::move(m_grown);
        std::vector<T> list;
        list.reserve(m_staged_count);
        auto first = std::make_move_iterator(m_staged.begin());
        list.insert(list.end(), first, first + static_cast<ptrdiff_t>(m_staged_count));
        return list;
    }

private:
    std::array<T, staged> m_staged {};
    size_t m_staged_count = 0;
    std::vector<T> m_grown;
};

// A JSON array whose elements are read by `read`.
template<class Read>
auto read_list(Reader& reader, Read read)
    -> ReadResult<std::vector<typename std::remove_cvref_t<decltype(read(reader))>::value_type>>
{
    using T = typename std::remove_cvref_t<decltype(read(reader))>::value_type;
    ListBuilder<T> list;
    VUMO_TRY(reader.begin_array("a sequence"));
    while (VUMO_TRY(reader.next_element()))
        list.add(VUMO_TRY(read(reader)));
    return list.take();
}

// The warning of a lenient key whose value this version cannot use: "settings: KEY is VALUE,
// which this version doesn't know; using the default (FAILURE)".
void warn_unknown_value(std::string_view key, Value const& value, std::string_view failure);

// Converts a value read whole to one of the choices named by `names` (code order): the exact name
// as a string, or an object whose one member is the name with the value null. Otherwise an
// InvalidInput error whose context is the failure's message.
Result<size_t> choice_code_from_value(Value const& value, std::span<std::string_view const> names);

} // namespace vumo::app::settings_detail
