#include "core/index/pinyin.h"

#include "embedded/pinyin_more_text.h"
#include "embedded/pinyin_text.h"
#include "platform/utf.h"

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <optional>
#include <span>

namespace vumo::core {

namespace {

constexpr char32_t han_first = 0x4E00;
constexpr char32_t han_last = 0x9FFF;
constexpr size_t han_count = han_last - han_first + 1;
constexpr uint16_t multi_bit = 0x8000;
constexpr size_t max_variants = 8;
constexpr size_t max_variant_bytes = 16383;

bool is_han(char32_t c) { return c >= han_first && c <= han_last; }

struct MultiReading {
    char32_t code = 0;
    std::vector<std::string_view> readings; // the usual one first
};

struct PinyinTable {
    std::vector<std::string_view> reading_list; // reading n is reading_list[n - 1]
    std::array<uint16_t, han_count> char_slots {};
    std::vector<MultiReading> multi_readings; // by code point

    // Calls `line` with each line that is neither empty nor a comment; a CR before the LF is dropped.
    template<class Line> static void for_each_line(std::string_view text, Line line)
    {
        while (!text.empty()) {
            size_t const end = text.find('\n');
            std::string_view current = text.substr(0, end);
            text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
            if (current.ends_with('\r'))
                current.remove_suffix(1);
            if (current.empty() || current.front() == '#')
                continue;
            if (!line(current))
                break;
        }
    }

    static std::unique_ptr<PinyinTable> build(std::string_view main, std::string_view more)
    {
        auto table = std::make_unique<PinyinTable>();
        for_each_line(main, [&](std::string_view line) {
            size_t const space = line.find(' ');
            if (space == std::string_view::npos)
                return true;
            table->reading_list.push_back(line.substr(0, space));
            size_t const number = table->reading_list.size();
            if (number > std::numeric_limits<uint16_t>::max())
                return false;
            for (size_t i = space + 1; i < line.size();) {
                auto const c = decode_utf8(line, i, Surrogates::Reject);
                if (c && is_han(*c))
                    table->char_slots[*c - han_first] = static_cast<uint16_t>(number & 0x7FFF);
            }
            return true;
        });
        for_each_line(more, [&](std::string_view line) {
            std::vector<std::string_view> pieces;
            size_t start = 0;
            for (size_t i = 0; i < line.size();) {
                size_t const here = i;
                auto const c = decode_utf8(line, i, Surrogates::Allow);
                if (c && is_white_space(*c)) {
                    if (here > start)
                        pieces.push_back(line.substr(start, here - start));
                    start = i;
                }
            }
            if (start < line.size())
                pieces.push_back(line.substr(start));
            if (pieces.size() < 2)
                return true;
            size_t first_end = 0;
            auto const c = decode_utf8(pieces[0], first_end, Surrogates::Reject);
            if (!c || !is_han(*c))
                return true;
            table->char_slots[*c - han_first] |= multi_bit;
            table->multi_readings.push_back({ *c, { pieces.begin() + 1, pieces.end() } });
            return true;
        });
        std::stable_sort(table->multi_readings.begin(), table->multi_readings.end(),
            [](MultiReading const& a, MultiReading const& b) { return a.code < b.code; });
        return table;
    }

    // The readings to try for one character, the usual one first; empty when it has none.
    std::span<std::string_view const> candidates(char32_t c, std::string_view& single) const
    {
        if (!is_han(c))
            return {};
        uint16_t const slot = char_slots[c - han_first];
        if (slot & multi_bit) {
            auto const found = std::lower_bound(multi_readings.begin(), multi_readings.end(), c,
                [](MultiReading const& m, char32_t code) { return m.code < code; });
            if (found != multi_readings.end() && found->code == c)
                return found->readings;
        }
        size_t const number = slot & 0x7FFF;
        if (number == 0 || number > reading_list.size())
            return {};
        single = reading_list[number - 1];
        return { &single, 1 };
    }
};

PinyinTable const& pinyin_table()
{
    // Built once by the first caller; others wait for it, then read it without locks.
    static std::unique_ptr<PinyinTable> const table = PinyinTable::build(pinyin_text, pinyin_more_text);
    return *table;
}

// Which candidate each ambiguous position uses, per variant, in the order variants are tried.
std::vector<std::vector<std::pair<size_t, size_t>>> choice_vectors(
    std::vector<std::pair<size_t, size_t>> const& ambiguous)
{
    // Each vector lists (position, candidate) pairs that differ from candidate 0.
    std::vector<std::vector<std::pair<size_t, size_t>>> vectors;
    if (ambiguous.empty()) {
        vectors.push_back({});
    } else if (ambiguous.size() == 1) {
        auto const [p, m] = ambiguous[0];
        for (size_t k = 0; k < std::min<size_t>(m, 4); ++k)
            vectors.push_back(k == 0 ? std::vector<std::pair<size_t, size_t>> {} : std::vector { std::pair { p, k } });
    } else if (ambiguous.size() == 2) {
        size_t const p = ambiguous[0].first, q = ambiguous[1].first;
        vectors = { {}, { { p, 1 } }, { { q, 1 } }, { { p, 1 }, { q, 1 } } };
    } else {
        vectors = { {}, { { ambiguous[0].first, 1 } }, { { ambiguous[1].first, 1 } }, { { ambiguous[2].first, 1 } } };
    }
    return vectors;
}

} // namespace

bool contains_han(std::string_view text)
{
    auto const byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    auto const is_continuation = [&](size_t i) { return i < text.size() && (byte(i) & 0xC0) == 0x80; };
    for (size_t i = 0; i < text.size(); ++i) {
        uint8_t const lead = byte(i);
        if (lead < 0xE4 || lead > 0xE9)
            continue;
        // Three-byte characters from U+4E00 (E4 B8 80) to U+9FFF (E9 BF BF).
        if (is_continuation(i + 1) && is_continuation(i + 2) && (lead != 0xE4 || byte(i + 1) >= 0xB8))
            return true;
    }
    return false;
}

std::vector<PinyinVariant> pinyin_readings(std::string_view text, bool with_map)
{
    std::vector<PinyinVariant> result;
    if (!contains_han(text))
        return result;
    PinyinTable const& table = pinyin_table();

    struct Char {
        std::string_view source; // its bytes in the text
        std::string_view single;
        std::span<std::string_view const> candidates;
    };
    std::vector<Char> chars;
    chars.reserve(text.size()); // never moved: candidates may point at a character's own `single`
    std::vector<std::pair<size_t, size_t>> ambiguous; // position, number of candidates
    bool any = false;
    for (size_t i = 0; i < text.size();) {
        size_t const start = i;
        auto const c = decode_utf8(text, i, Surrogates::Allow);
        chars.push_back({ text.substr(start, i - start), {}, {} });
        if (!c)
            continue;
        Char& ch = chars.back();
        ch.candidates = table.candidates(*c, ch.single);
        any = any || !ch.candidates.empty();
        if (ch.candidates.size() >= 2)
            ambiguous.push_back({ chars.size() - 1, ch.candidates.size() });
    }
    if (!any)
        return result;

    auto const chosen = [](std::vector<std::pair<size_t, size_t>> const& vector, size_t position) -> size_t {
        for (auto const& [p, k] : vector)
            if (p == position)
                return k;
        return 0;
    };
    for (auto const& vector : choice_vectors(ambiguous)) {
        for (bool const initials : { false, true }) {
            PinyinVariant variant;
            for (size_t n = 0; n < chars.size(); ++n) {
                Char const& ch = chars[n];
                std::string_view piece = ch.source;
                size_t count = 1; // characters appended
                if (!ch.candidates.empty()) {
                    std::string_view const reading = ch.candidates[chosen(vector, n)];
                    piece = initials && reading.size() > 1 && (static_cast<uint8_t>(reading[1]) & 0xC0) != 0x80
                        ? reading.substr(0, 1)
                        : reading;
                    count = piece.size(); // readings are ASCII
                }
                variant.text += piece;
                if (with_map)
                    variant.char_map.insert(
                        variant.char_map.end(), count, static_cast<uint32_t>(std::min<size_t>(n, UINT32_MAX)));
            }
            if (variant.text.size() > max_variant_bytes)
                continue;
            if (std::any_of(
                    result.begin(), result.end(), [&](PinyinVariant const& v) { return v.text == variant.text; }))
                continue;
            result.push_back(std::move(variant));
            if (result.size() == max_variants)
                return result;
        }
    }
    return result;
}

} // namespace vumo::core
