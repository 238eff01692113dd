#pragma once

// Names written in Chinese characters are matched against typed Latin letters through their
// pinyin readings. Only the characters of U+4E00 to U+9FFF (CJK Unified Ideographs) have
// readings; callers ask contains_han first and skip the costly part for ordinary names.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vumo::core {

// True when the UTF-8 text holds a character of U+4E00 to U+9FFF. A text of ASCII bytes only is
// answered without decoding; bytes that are not UTF-8 count as no character.
bool contains_han(std::string_view text);

struct PinyinVariant {
    std::string text;
    // Per character of `text`: the index (in characters) of the name's character it came from.
    // Empty unless asked for.
    std::vector<uint32_t> char_map;

    friend bool operator==(PinyinVariant const&, PinyinVariant const&) = default;
};

// At most 8 spellings of the text in Latin letters: full readings and initials, with a second
// reading tried for characters commonly read more than one way. Characters without a reading
// stay as they are. Empty when no character has a reading. Thread-safe; the reading table is
// built on first need.
std::vector<PinyinVariant> pinyin_readings(std::string_view text, bool with_map);

} // namespace vumo::core
