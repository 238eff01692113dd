#pragma once

// The search query language of every search box: a query text is cut into tokens; filter terms
// (ext:, *.ext, size:, dm:/datemodified:, type:, file:, folder:, content:) fill the fields of a
// ParsedQuery and every other token goes into its free text. Parsing never fails: a term that
// does not read stays in the free text as typed. Pure code, free of Windows headers; a built
// ParsedQuery is only read, by any number of search threads at once.

#include "core/index/file_kinds.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vumo::core {

enum class TypeCategory : uint8_t {
    Folder = 0,
    Document = 1,
    Image = 2,
    Audio = 3,
    Video = 4,
    Archive = 5,
    Code = 6,
    App = 7,
};

enum class EntryKindFilter : uint8_t {
    FilesOnly = 0,
    FoldersOnly = 1,
    Any = 2,
};

struct ParsedQuery {
    // Bytes, both ends inclusive.
    std::optional<std::pair<uint64_t, uint64_t>> size_range;
    // Unix seconds (UTC), from inclusive, to exclusive; an open end is the extreme value.
    std::optional<std::pair<int64_t, int64_t>> modified_range;
    std::string text;
    // Lower case, without dots, in the order written, duplicates kept.
    std::vector<std::string> extensions;
    std::vector<TypeCategory> categories;
    // Present once a content: term was read, even when its value was empty.
    std::optional<std::string> content;
    EntryKindFilter entry_kind = EntryKindFilter::Any;
    // How the searches match names (0 fuzzy, 1 exact, 2 fuzzy without the exact ones); parsing
    // leaves it 0 and the caller sets it.
    uint8_t match_mode = 0;
};

struct QueryToken {
    size_t offset = 0; // in bytes, into the query text
    std::string_view text;

    friend bool operator==(QueryToken const&, QueryToken const&) = default;
};

// Tokens end at Unicode white space outside double quotes; quotes stay in their token, and an
// unclosed quote makes the rest of the text one token. The slices view `query`.
std::vector<QueryToken> tokenize_query(std::string_view query);

// `now` is the current time in Unix seconds; `utc_offset` the local zone's offset in seconds,
// east positive (local = UTC + offset). Callers that only classify terms pass 0 and 0.
ParsedQuery parse_query(std::string_view query, int64_t now, int64_t utc_offset);

// Applies one token to `query` when it is a filter term and says so; false leaves `query` as it was.
bool parse_query_term(ParsedQuery& query, std::string_view token, int64_t now, int64_t utc_offset);

// A byte count such as "10", "1.5mb" or "2 GB"; saturates at the largest u64.
std::optional<uint64_t> parse_size_value(std::string_view value);

// One date term ("today", "thisweek", "3d", "2024-05", a translated synonym of the current
// language...) as [from, to) in Unix seconds.
std::optional<std::pair<int64_t, int64_t>> parse_date_term(std::string_view value, int64_t now, int64_t utc_offset);

std::optional<TypeCategory> match_type_category(std::string_view word);

// `modified` is in Unix seconds, 0 when unknown. The free text and the match mode are not
// tested here: matching names is the searches' work.
bool passes_query_filters(
    ParsedQuery const& query, std::string_view name, bool is_folder, uint64_t size, int64_t modified);

} // namespace vumo::core
