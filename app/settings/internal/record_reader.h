#pragma once

// The walk shared by the readers of the document's records: keys are matched against the
// record's known keys, a known key given twice refuses the record, and unknown keys are kept with
// their values in the record's `rest`.

#include "app/settings/internal/read_helpers.h"

#include <span>

namespace vumo::app::settings_detail {

inline constexpr size_t unknown_key = SIZE_MAX;

inline size_t key_index(std::span<std::string_view const> keys, std::string_view key)
{
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == key)
            return i;
    }
    return unknown_key;
}

// Reads one object: `read_known(index)` reads the value of known key `index` (the colon already
// consumed); unknown keys go into `rest`. Gives the set of known keys seen.
template<class ReadKnown>
ReadResult<SeenKeys> read_record(Reader& reader, std::string_view expected, std::span<std::string_view const> keys,
    core::json::Object& rest, ReadKnown read_known)
{
    SeenKeys seen;
    VUMO_TRY(reader.begin_object(expected));
    while (auto key = VUMO_TRY(reader.next_key_before_colon())) {
        auto index = key_index(keys, *key);
        if (index == unknown_key) {
            std::string owned(*key);
            VUMO_TRY(reader.read_colon());
            rest.insert(std::move(owned), VUMO_TRY(reader.read_value()));
            continue;
        }
        if (!seen.mark(index))
            return duplicate_field(reader, keys[index]);
        VUMO_TRY(reader.read_colon());
        VUMO_TRY(read_known(index));
    }
    return seen;
}

// The first of `required` (indexes into `keys`) that was not seen, as the missing-field error.
inline ReadResult<void> require_fields(Reader const& reader, SeenKeys const& seen,
    std::span<std::string_view const> keys, std::initializer_list<size_t> required)
{
    for (auto index : required) {
        if (!seen.has(index))
            return missing_field(reader, keys[index]);
    }
    return {};
}

} // namespace vumo::app::settings_detail
