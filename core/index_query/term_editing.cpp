#include "core/index_query/term_editing.h"

#include "core/index_query/query.h"
#include "platform/os_error.h"
#include "platform/utf.h"

#include <array>
#include <span>

namespace vumo::core {

namespace {

std::string join(std::vector<std::string_view> const& parts)
{
    std::string out;
    for (std::string_view part : parts) {
        if (!out.empty())
            out += ' ';
        out += part;
    }
    return out;
}

template<class Same>
FilterChoice choose(std::vector<std::string_view> const& terms, std::span<std::string_view const> presets, Same&& same)
{
    if (terms.empty())
        return NoFilter {};
    if (terms.size() == 1) {
        for (size_t i = 0; i < presets.size(); ++i) {
            if (same(terms[0], presets[i]))
                return PresetFilter { static_cast<uint8_t>(i) };
        }
    }
    return CustomFilter { join(terms) };
}

bool starts_with_white_space(std::string_view text)
{
    size_t i = 0;
    auto const c = decode_utf8(text, i, Surrogates::Allow);
    return c && is_white_space(*c);
}

} // namespace

std::optional<TermKind> classify_query_term(std::string_view token)
{
    ParsedQuery query;
    if (!parse_query_term(query, token, 0, 0))
        return std::nullopt;
    if (query.size_range)
        return TermKind::SizeFilter;
    if (query.modified_range)
        return TermKind::DateFilter;
    if (!query.content)
        return TermKind::OtherFilter;
    return TermKind::ContentFilter;
}

std::vector<std::string_view> query_terms_of_kind(std::string_view query, TermKind kind)
{
    std::vector<std::string_view> terms;
    for (QueryToken const& token : tokenize_query(query)) {
        if (classify_query_term(token.text) == kind)
            terms.push_back(token.text);
    }
    return terms;
}

FilterChoice date_filter_choice(std::string_view query, int64_t now, int64_t utc_offset)
{
    static constexpr std::array<std::string_view, 4> presets { "dm:today", "dm:thisweek", "dm:thismonth",
        "dm:thisyear" };
    return choose(query_terms_of_kind(query, TermKind::DateFilter), presets, [&](auto term, auto preset) {
        return parse_query(term, now, utc_offset).modified_range == parse_query(preset, now, utc_offset).modified_range;
    });
}

FilterChoice size_filter_choice(std::string_view query)
{
    static constexpr std::array<std::string_view, 4> presets { "size:>1mb", "size:>100mb", "size:>1gb", "size:empty" };
    return choose(query_terms_of_kind(query, TermKind::SizeFilter), presets, [](auto term, auto preset) {
        return parse_query(term, 0, 0).size_range == parse_query(preset, 0, 0).size_range;
    });
}

FilterChoice type_filter_choice(std::string_view query)
{
    std::vector<std::string_view> const terms = query_terms_of_kind(query, TermKind::OtherFilter);
    if (terms.empty())
        return NoFilter {};
    if (terms.size() == 1) {
        ParsedQuery const parsed = parse_query(terms[0], 0, 0);
        if (!parsed.categories.empty() || !parsed.extensions.empty()) {
            if (parsed.categories.size() == 1 && parsed.extensions.empty() && parsed.entry_kind == EntryKindFilter::Any)
                return PresetFilter { static_cast<uint8_t>(parsed.categories[0]) };
        } else if (parsed.entry_kind == EntryKindFilter::FoldersOnly) {
            return PresetFilter { static_cast<uint8_t>(TypeCategory::Folder) };
        }
    }
    return CustomFilter { join(terms) };
}

std::string replace_query_terms_of_kind(std::string_view query, TermKind kind, std::optional<std::string_view> new_term)
{
    std::vector<std::string_view> kept;
    bool found = false;
    for (QueryToken const& token : tokenize_query(query)) {
        if (classify_query_term(token.text) != kind) {
            kept.push_back(token.text);
            continue;
        }
        if (!found && new_term)
            kept.push_back(*new_term);
        found = true;
    }
    if (!found && new_term)
        kept.push_back(*new_term);
    return join(kept);
}

SplitTerms split_filter_terms(std::string_view query, bool while_typing)
{
    std::vector<QueryToken> const tokens = tokenize_query(query);
    bool ends_in_white = false;
    if (!query.empty()) {
        // The last character: step back over UTF-8 continuation bytes.
        size_t start = query.size() - 1;
        while (start > 0 && (static_cast<unsigned char>(query[start]) & 0xC0) == 0x80)
            --start;
        size_t i = start;
        auto const c = decode_utf8(query, i, Surrogates::Allow);
        ends_in_white = c && is_white_space(*c);
    }
    SplitTerms split;
    size_t cut = 0;
    for (size_t k = 0; k < tokens.size(); ++k) {
        QueryToken const& token = tokens[k];
        auto const kind = classify_query_term(token.text);
        if (!kind || *kind == TermKind::ContentFilter)
            continue;
        if (while_typing && !ends_in_white && k + 1 == tokens.size())
            continue;
        split.text += query.substr(cut, token.offset - cut);
        split.terms.emplace_back(token.text);
        cut = token.offset + token.text.size();
        if (cut < query.size()) {
            size_t i = cut;
            auto const c = decode_utf8(query, i, Surrogates::Allow);
            if (c && is_white_space(*c))
                cut = i;
        }
    }
    split.text += query.substr(cut);
    if (!while_typing)
        split.text = std::string(trim_unicode_whitespace(split.text));
    return split;
}

std::string join_query_terms(std::vector<std::string> const& terms, std::string_view text)
{
    std::string out;
    for (std::string const& term : terms) {
        if (!out.empty())
            out += ' ';
        out += term;
    }
    if (!text.empty()) {
        if (!terms.empty() && !starts_with_white_space(text))
            out += ' ';
        out += text;
    }
    return out;
}

std::string build_search_filter(std::string_view query, bool as_content)
{
    std::vector<std::string> words;
    std::vector<std::string> kept;
    for (QueryToken const& token : tokenize_query(query)) {
        auto const kind = classify_query_term(token.text);
        if (!kind) {
            words.emplace_back(token.text);
        } else if (*kind == TermKind::ContentFilter) {
            std::string value;
            for (char c : token.text.substr(token.text.find(':') + 1)) {
                if (c != '"')
                    value += c;
            }
            std::string_view const trimmed = trim_unicode_whitespace(value);
            if (!trimmed.empty())
                words.emplace_back(trimmed);
        } else {
            kept.emplace_back(token.text);
        }
    }
    std::string text;
    for (std::string const& word : words) {
        if (!text.empty())
            text += ' ';
        text += word;
    }
    if (as_content)
        kept.push_back("content:\"" + text + "\"");
    else if (!text.empty())
        kept.push_back(std::move(text));
    return join_query_terms(kept, {});
}

bool has_fuzzy_word(std::string_view text)
{
    text = trim_unicode_whitespace(text);
    if (text.starts_with('\''))
        return false;
    bool found = false;
    auto look = [&](std::string_view word) {
        if (word.empty() || found)
            return;
        if (word.starts_with('!') || word.starts_with('\'') || word.starts_with('\\') || word.starts_with('^')
            || word.ends_with('$'))
            return;
        bool non_ascii = false;
        for (char c : word)
            non_ascii |= static_cast<unsigned char>(c) >= 0x80;
        found = non_ascii || word.size() > 2;
    };
    size_t start = 0;
    for (size_t i = 0; i < text.size();) {
        size_t const here = i;
        auto const c = decode_utf8(text, i, Surrogates::Allow);
        if (c && is_white_space(*c)) {
            look(text.substr(start, here - start));
            start = i;
        }
    }
    look(text.substr(start));
    return found;
}

} // namespace vumo::core
