#pragma once

// Query texts read and rewritten term by term, so that the filter controls beside a search box
// and the text in it always agree: which preset a date, size or type control shows, a control's
// terms replaced, finished filter terms lifted out of a typed text and joined back, the free
// words moved into a content term and back. Pure code over the tokenizer and term parser.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vumo::core {

enum class TermKind : uint8_t {
    OtherFilter = 0, // ext:, *.ext, type:, file:, folder:
    SizeFilter = 1,
    DateFilter = 2,
    ContentFilter = 3,
};

// What a filter control shows: no term of its kind, one of its presets, or the terms as written.
struct NoFilter {
    friend bool operator==(NoFilter const&, NoFilter const&) = default;
};
struct PresetFilter {
    uint8_t index = 0;
    friend bool operator==(PresetFilter const&, PresetFilter const&) = default;
};
struct CustomFilter {
    std::string terms;
    friend bool operator==(CustomFilter const&, CustomFilter const&) = default;
};
using FilterChoice = std::variant<NoFilter, PresetFilter, CustomFilter>;

// None for a token that is no filter term.
std::optional<TermKind> classify_query_term(std::string_view token);

// Slices of `query`, in order.
std::vector<std::string_view> query_terms_of_kind(std::string_view query, TermKind kind);

// Presets: dm:today, dm:thisweek, dm:thismonth, dm:thisyear (a term giving the same range
// selects one, at the caller's `now` and `utc_offset`).
FilterChoice date_filter_choice(std::string_view query, int64_t now, int64_t utc_offset);
// Presets: size:>1mb, size:>100mb, size:>1gb, size:empty (compared by range).
FilterChoice size_filter_choice(std::string_view query);
// Presets: the type categories by code; folder: is the Folder category.
FilterChoice type_filter_choice(std::string_view query);

// Drops every term of `kind`; the first one is replaced by `new_term` when given, which is
// appended when the query had none. Tokens are joined by single spaces.
std::string replace_query_terms_of_kind(
    std::string_view query, TermKind kind, std::optional<std::string_view> new_term);

struct SplitTerms {
    std::vector<std::string> terms;
    std::string text;

    friend bool operator==(SplitTerms const&, SplitTerms const&) = default;
};

// Lifts the finished size, date and other filter terms out of a typed text; while typing, the
// last token counts as unfinished unless white space follows it, and the rest stays untrimmed.
SplitTerms split_filter_terms(std::string_view query, bool while_typing);

std::string join_query_terms(std::vector<std::string> const& terms, std::string_view text);

// Moves the free words into a content term (`as_content`) or a content term's words back out.
std::string build_search_filter(std::string_view query, bool as_content);

// Whether the free text holds a word that a name pattern matches fuzzily.
bool has_fuzzy_word(std::string_view text);

} // namespace vumo::core
