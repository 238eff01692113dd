#include "core/index/name_patterns.h"

#include "core/index/pinyin.h"
#include "platform/os_error.h"
#include "platform/utf.h"

#include <algorithm>

namespace vumo::core {

namespace {

bool stays_as_typed(std::string_view word)
{
    return word.starts_with('!') || word.starts_with('\'') || word.starts_with('\\') || word.starts_with('^')
        || word.ends_with('$');
}

template<class Rewrite> std::string rewrite_words(std::string_view text, Rewrite&& rewrite)
{
    std::string out;
    auto add = [&](std::string_view word) {
        if (word.empty())
            return;
        if (!out.empty())
            out += ' ';
        if (!stays_as_typed(word) && rewrite(word))
            out += '\'';
        out += word;
    };
    size_t start = 0;
    for (size_t i = 0; i < text.size();) {
        size_t const here = i;
        auto const c = decode_utf8(text, i, Surrogates::Allow);
        if (c && is_white_space(*c)) {
            add(text.substr(start, here - start));
            start = i;
        }
    }
    add(text.substr(start));
    return out;
}

bool is_short_ascii(std::string_view word)
{
    return word.size() <= 2
        && std::all_of(word.begin(), word.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

uint32_t three_quarters(uint32_t score) { return score - score / 4; }

} // namespace

QueryPathParts split_query_path(std::string_view text)
{
    size_t const separator = text.find_last_of("\\/");
    if (separator == std::string_view::npos)
        return { std::nullopt, std::string(text) };
    QueryPathParts parts;
    std::string_view const folder = trim_unicode_whitespace(text.substr(0, separator));
    if (!folder.empty())
        parts.folder = std::string(folder);
    parts.name = std::string(trim_unicode_whitespace(text.substr(separator + 1)));
    return parts;
}

std::string mark_words_exact(std::string_view text)
{
    return rewrite_words(text, [](std::string_view) { return true; });
}

std::string mark_short_words_exact(std::string_view text) { return rewrite_words(text, is_short_ascii); }

Pattern build_name_pattern(std::string_view name_part, uint8_t match_mode)
{
    return parse_pattern(match_mode == 1 ? mark_words_exact(name_part) : mark_short_words_exact(name_part));
}

Pattern build_folder_pattern(std::string_view folder_part, uint8_t match_mode)
{
    return parse_pattern(match_mode == 1 ? mark_words_exact(folder_part) : std::string(folder_part));
}

std::optional<ExactPatterns> build_exact_patterns(
    std::optional<std::string_view> folder_part, std::string_view name_part, uint8_t match_mode)
{
    if (match_mode != 2 || name_part.empty())
        return std::nullopt;
    ExactPatterns patterns { parse_pattern(mark_words_exact(name_part)), std::nullopt };
    if (folder_part)
        patterns.exact_folder = parse_pattern(mark_words_exact(*folder_part));
    return patterns;
}

ScoredMatch score_name_with_positions(
    Pattern const& pattern, std::string_view name, Matcher& matcher, std::vector<uint32_t>& positions)
{
    if (auto const score = matcher.score(pattern, name, &positions))
        return { true, *score };
    std::vector<PinyinVariant> const variants = pinyin_readings(name, true);
    std::optional<uint32_t> best;
    std::vector<uint32_t> best_positions;
    std::vector<uint32_t> variant_positions;
    for (PinyinVariant const& variant : variants) {
        variant_positions.clear();
        auto const score = matcher.score(pattern, variant.text, &variant_positions);
        if (score && (!best || *score > *best)) {
            best = score;
            best_positions.clear();
            for (uint32_t p : variant_positions) {
                if (p < variant.char_map.size())
                    best_positions.push_back(variant.char_map[p]);
            }
        }
    }
    if (!best)
        return {};
    positions.insert(positions.end(), best_positions.begin(), best_positions.end());
    return { true, three_quarters(*best) };
}

ScoredMatch fuzzy_score_with_pinyin(Pattern const& pattern, std::string_view text, Matcher& matcher)
{
    if (auto const score = matcher.score(pattern, text, nullptr))
        return { true, *score };
    std::optional<uint32_t> best;
    for (PinyinVariant const& variant : pinyin_readings(text, false)) {
        auto const score = matcher.score(pattern, variant.text, nullptr);
        if (score && (!best || *score > *best))
            best = score;
    }
    if (!best)
        return {};
    return { true, three_quarters(*best) };
}

Ranges match_positions_to_ranges(std::string_view text, std::vector<uint32_t>& positions)
{
    if (positions.size() <= 20) {
        for (size_t i = 1; i < positions.size(); ++i) {
            uint32_t const value = positions[i];
            size_t j = i;
            for (; j > 0 && positions[j - 1] > value; --j)
                positions[j] = positions[j - 1];
            positions[j] = value;
        }
    } else {
        std::sort(positions.begin(), positions.end());
    }
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());

    Ranges ranges;
    size_t next = 0;
    uint32_t index = 0;
    for (size_t i = 0; i < text.size() && next < positions.size(); ++index) {
        size_t const start = i;
        (void)decode_utf8(text, i, Surrogates::Allow);
        if (positions[next] != index)
            continue;
        ++next;
        if (!ranges.empty() && ranges.back().second == start)
            ranges.back().second = i;
        else
            ranges.emplace_back(start, i);
    }
    return ranges;
}

} // namespace vumo::core
