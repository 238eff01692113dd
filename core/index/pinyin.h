#pragma once

// Names written in Chinese characters are matched against typed Latin letters through their
// pinyin readings. Only the characters of U+4E00 to U+9FFF (CJK Unified Ideographs) have
// readings; callers ask contains_han first and skip the costly part for ordinary names.

#include <string_view>

namespace vumo::core {

// True when the UTF-8 text holds a character of U+4E00 to U+9FFF. A text of ASCII bytes only is
// answered without decoding; bytes that are not UTF-8 count as no character.
bool contains_han(std::string_view text);

} // namespace vumo::core
