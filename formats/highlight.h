#pragma once

// A small syntax highlighter for the previews: twelve table-driven language definitions and one
// scanner that splits text into comment, string, number and keyword spans. It knows no grammar:
// a definition lists line-comment prefixes, a block-comment pair, string delimiters and keywords.
// The scanner resumes in the middle of a file from the state the previous piece ended in (inside
// a block comment, inside a string that may span lines, or neither), so a large file can be
// highlighted piece by piece.
//
// Pure functions over constant tables: any thread.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace vumo::formats {

struct LanguageDef {
    std::span<std::string_view const> line_comments;
    std::string_view string_delimiters; // each ASCII character opens a string it also closes
    std::span<std::string_view const> keywords;
    std::optional<std::pair<std::string_view, std::string_view>> block_comment;
    bool ignore_case = false;
};

enum class SpanKind : uint8_t { Comment = 0, String = 1, Number = 2, Keyword = 3 };

struct HighlightSpan {
    size_t start = 0; // byte offsets into the text, on character boundaries
    size_t end = 0;
    SpanKind kind = SpanKind::Comment;
    friend bool operator==(HighlightSpan const&, HighlightSpan const&) = default;
};

// Normal text, inside a block comment, or inside a string opened by that delimiter character.
using HighlightState = uint32_t;
inline constexpr HighlightState normal_state = 0x110000;
inline constexpr HighlightState block_comment_state = 0x110001;

// The definition of a file extension (without the dot; ASCII letters compared in lower case).
LanguageDef const* language_for_extension(std::string_view extension);

struct Highlighted {
    std::vector<HighlightSpan> spans;
    HighlightState state = normal_state; // where the text ends
};
Highlighted highlight_text(std::string_view text, LanguageDef const& language, HighlightState state);

// Where a string that began at `from` (just after its delimiter) ends, and whether it is still
// open at the end of the text (only a backtick string outlives its line).
std::pair<size_t, bool> find_string_end(std::string_view text, size_t from, char delimiter);

} // namespace vumo::formats
