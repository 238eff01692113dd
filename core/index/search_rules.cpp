#include "core/index/search_rules.h"

#include "platform/utf.h"

#include <utf8proc.h>

#include <algorithm>
#include <bit>

namespace vumo::core::index {

namespace {

bool covers(CharMask have, CharMask want) { return (have & want) == want; }

// The readings of a record one by one, as split_readings gives them, without a list: each has its
// length in front, one byte below 127, or 0x7F and two 7-bit bytes. Stops after `count` or at a
// malformed prefix.
template<class F> void for_each_reading(std::string_view readings, uint8_t count, F&& visit)
{
    auto const byte = [&](size_t i) { return static_cast<uint8_t>(readings[i]); };
    size_t p = 0;
    for (uint8_t i = 0; i < count && p < readings.size(); ++i) {
        size_t length = byte(p);
        if (length <= 126) {
            p += 1;
        } else {
            if (length != 127 || p + 2 >= readings.size() || byte(p + 1) >= 0x80 || byte(p + 2) >= 0x80)
                return;
            length = byte(p + 1) | size_t { byte(p + 2) } << 7;
            p += 3;
        }
        if (length > readings.size() - p)
            return;
        visit(readings.substr(p, length));
        p += length;
    }
}

} // namespace

QueryMask query_char_mask(std::string_view name_part)
{
    QueryMask mask;
    auto add_word = [&](std::string_view word) {
        if (word.empty() || word.starts_with('!'))
            return;
        while (!word.empty() && (word.front() == '^' || word.front() == '\''))
            word.remove_prefix(1);
        while (word.ends_with('$'))
            word.remove_suffix(1);
        for (size_t i = 0; i < word.size();) {
            auto const c = decode_utf8(word, i, Surrogates::Allow);
            if (!c)
                continue;
            if (*c >= 0x80) {
                auto const code = static_cast<utf8proc_int32_t>(*c);
                if (!utf8proc_islower(code) && !utf8proc_isupper(code))
                    mask.kind = QueryMask::Uncased;
                continue;
            }
            char32_t const lower = *c >= U'A' && *c <= U'Z' ? *c - U'A' + U'a' : *c;
            if (lower >= U'a' && lower <= U'z')
                mask.bits |= CharMask { 1 } << (lower - U'a');
            else if (lower >= U'0' && lower <= U'9')
                mask.bits |= CharMask { 1 } << 26;
            else if (lower == U'.')
                mask.bits |= CharMask { 1 } << 28;
            else if (lower == U'_')
                mask.bits |= CharMask { 1 } << 29;
            else if (lower == U'-')
                mask.bits |= CharMask { 1 } << 30;
            else if (lower == U' ')
                mask.bits |= CharMask { 1 } << 31;
        }
    };
    size_t start = 0;
    for (size_t i = 0; i < name_part.size();) {
        size_t const here = i;
        auto const c = decode_utf8(name_part, i, Surrogates::Allow);
        if (c && is_white_space(*c)) {
            add_word(name_part.substr(start, here - start));
            start = i;
        }
    }
    add_word(name_part.substr(start));
    return mask;
}

ScoredMatch match_name_record(QueryMask const& mask, Pattern const& pattern, NameView const& record, Matcher& matcher)
{
    if (mask.kind == QueryMask::NoName || (record.mask & non_ascii_bit)
        || (mask.kind == QueryMask::Bits && covers(record.mask, mask.bits))) {
        if (auto const score = matcher.score(pattern, record.name, nullptr))
            return { true, *score };
    }
    if (record.reading_count == 0)
        return {};
    if (!((record.readings_mask & non_ascii_bit) || mask.kind == QueryMask::NoName
            || (mask.kind == QueryMask::Bits && covers(record.readings_mask, mask.bits))))
        return {};
    std::optional<uint32_t> best;
    for_each_reading(record.readings, record.reading_count, [&](std::string_view reading) {
        auto const score = matcher.score(pattern, reading, nullptr);
        if (score && (!best || *score > *best))
            best = score;
    });
    if (!best)
        return {};
    return { true, *best - *best / 4 };
}

BoundedMatch match_name_record_bounded(QueryMask const& mask, Pattern const& pattern, FuzzyBounds const& bounds,
    NameView const& record, Matcher& matcher, bool weigh_elsewhere)
{
    // The name itself is tried on the same condition as match_name_record tries it.
    if (mask.kind == QueryMask::NoName || (record.mask & non_ascii_bit)
        || (mask.kind == QueryMask::Bits && covers(record.mask, mask.bits))) {
        switch (quick_fuzzy_match(pattern, record.name)) {
        case QuickFuzzy::AtStart:
            return { { true, bounds.at_start }, true, true };
        case QuickFuzzy::Elsewhere:
            if (!weigh_elsewhere)
                return { { true, bounds.elsewhere }, false, false };
            break;
        case QuickFuzzy::NoMatch:
            if (record.reading_count == 0)
                return {};
            break;
        case QuickFuzzy::Weigh:
            break;
        }
    }
    return { match_name_record(mask, pattern, record, matcher), true, false };
}

CandidateHeap::CandidateHeap(size_t capacity)
    : m_capacity(capacity)
{
    m_entries.reserve(std::min<size_t>(capacity, 1 << 16));
}

void CandidateHeap::offer(RankedEntry entry)
{
    // With ranks_before as "less", the front of the heap is the entry that ranks last.
    if (m_entries.size() < m_capacity) {
        m_entries.push_back(entry);
        std::push_heap(m_entries.begin(), m_entries.end(), ranks_before);
        return;
    }
    if (m_entries.empty() || !ranks_before(entry, m_entries.front()))
        return;
    std::pop_heap(m_entries.begin(), m_entries.end(), ranks_before);
    m_entries.back() = entry;
    std::push_heap(m_entries.begin(), m_entries.end(), ranks_before);
}

std::vector<RankedEntry> CandidateHeap::take_sorted()
{
    std::vector<RankedEntry> out = std::move(m_entries);
    m_entries.clear();
    std::sort(out.begin(), out.end(), ranks_before);
    return out;
}

void NameMap::compute_ranks()
{
    ranks.resize(matched_units.size());
    uint32_t count = 0;
    for (size_t w = 0; w < matched_units.size(); ++w) {
        ranks[w] = count;
        count += static_cast<uint32_t>(std::popcount(matched_units[w]));
    }
}

} // namespace vumo::core::index
