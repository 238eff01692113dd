#pragma once

// The matching tools that every name search shares: the free text of a query split into a folder
// part and a name part, each turned into a matcher pattern by the query's match mode, a name
// scored against a pattern (falling back to its pinyin readings), and matched character positions
// turned into the byte ranges the views highlight. Pure code apart from the matcher's scratch space.

#include "core/index/matcher.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vumo::core {

// Byte ranges [start, end) of a UTF-8 text, ascending, never touching.
using Ranges = std::vector<std::pair<uint64_t, uint64_t>>;

struct ScoredMatch {
    bool matched = false;
    uint32_t score = 0;

    friend bool operator==(ScoredMatch const&, ScoredMatch const&) = default;
};

struct QueryPathParts {
    std::optional<std::string> folder;
    std::string name;
};

// The text is already trimmed. The last "\" or "/" separates the folder part from the name part.
QueryPathParts split_query_path(std::string_view text);

// Words cut at Unicode white space and joined with single spaces. Words that begin with "!",
// "'", "\" or "^", or end with "$", stay as typed. mark_words_exact puts "'" before every other
// word; mark_short_words_exact only before words of at most 2 ASCII bytes.
std::string mark_words_exact(std::string_view text);
std::string mark_short_words_exact(std::string_view text);

// Match modes: 0 fuzzy (short words exact), 1 exact, 2 fuzzy without the names mode 1 finds.
Pattern build_name_pattern(std::string_view name_part, uint8_t match_mode);
Pattern build_folder_pattern(std::string_view folder_part, uint8_t match_mode);

struct ExactPatterns {
    Pattern exact_name;
    std::optional<Pattern> exact_folder;
};

// Present only in mode 2 with a non-empty name part.
std::optional<ExactPatterns> build_exact_patterns(
    std::optional<std::string_view> folder_part, std::string_view name_part, uint8_t match_mode);

// A direct match keeps its own positions; otherwise the best pinyin reading counts, worth three
// quarters, with its positions mapped back onto the name's characters.
ScoredMatch score_name_with_positions(
    Pattern const& pattern, std::string_view name, Matcher& matcher, std::vector<uint32_t>& positions);

// Like score_name_with_positions without positions: the highest-scoring reading wins.
ScoredMatch fuzzy_score_with_pinyin(Pattern const& pattern, std::string_view text, Matcher& matcher);

// Sorts and de-duplicates `positions` in place; positions past the text's end give nothing.
Ranges match_positions_to_ranges(std::string_view text, std::vector<uint32_t>& positions);

} // namespace vumo::core
