#pragma once

// Where a text field's caret may stand and where its word moves stop. A character of editing is
// an extended grapheme cluster, so a letter with its combining marks, an emoji sequence or a flag
// moves and deletes as one; a word is a run of clusters whose first code point is a letter, a
// digit or "_". Offsets are byte offsets into UTF-8 text.
//
// The text of a field is one short line: every call walks it from the start and keeps nothing.
// Pure functions: any thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vumo::ui {

struct TextRange {
    size_t start = 0;
    size_t end = 0;

    bool empty() const { return start == end; }
    size_t length() const { return end - start; }
    friend bool operator==(TextRange, TextRange) = default;
};

// The start of the last cluster that starts before `offset`; 0 when none does.
size_t previous_boundary(std::string_view text, size_t offset);
// The start of the first cluster that starts after `offset`; the text's length when none does.
size_t next_boundary(std::string_view text, size_t offset);

// Whether the cluster starting at `start` belongs to a word: its first code point is alphabetic,
// a number or "_".
bool is_word_cluster(std::string_view text, size_t start);

// Past the word at or after `offset` and the separators after it, to the start of the next word;
// from within the last word, the end of the text.
size_t next_word_start(std::string_view text, size_t offset);
// Back over separators, then to the start of the word before `offset`; 0 when there is none.
size_t previous_word_start(std::string_view text, size_t offset);

// The word, or the run of separators, at an offset: at a boundary the word on the right wins,
// then the word on the left. An empty text gives 0..0.
TextRange word_range_at(std::string_view text, size_t offset);

// Whether `offset` starts a character (a code point) or is the end of the text.
bool is_char_boundary(std::string_view text, size_t offset);
// The offset moved back to the start of the character it falls in, and clamped to the text.
size_t floor_char_boundary(std::string_view text, size_t offset);
// The number of characters that begin before `offset`, counted by their UTF-8 lead bytes; an
// offset past the end counts the whole text.
size_t characters_before(std::string_view text, size_t offset);
// The offset where the first `count` characters end; the text's length when it has fewer.
size_t offset_of_character(std::string_view text, size_t count);

// Text as a field may hold it: each lone surrogate and each ill-formed sequence becomes U+FFFD, so
// every offset the field works with lies between whole characters. Well-formed text comes back as
// it is.
std::string well_formed(std::string_view text);

// One U+2022 BULLET per character: what a password field shows.
std::string bullet_mask(std::string_view text);
// The bytes of one bullet.
inline constexpr size_t g_bullet_bytes = 3;

} // namespace vumo::ui
