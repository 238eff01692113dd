#pragma once

// The small rules of the name search over the index: the character mask of a query's name part
// and the mask test that turns most names away before the matcher runs, the match of one name
// record (its name, else its stored pinyin readings), the order of candidate hits with the bounded
// heap that keeps a job's best ones, and the lookup in the map of matched name records.
// Pure code; everything here is read by many search threads at once.

#include "core/index/matcher.h"
#include "core/index/name_patterns.h"
#include "core/index/storage.h"

#include <bit>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace vumo::core::index {

struct QueryMask {
    enum Kind : uint8_t {
        Bits = 0, // the bits describe the name part
        Uncased = 1, // the name part holds a character without letter case (Han, say)
        NoName = 2, // there is no name part
    };
    CharMask bits = 0;
    uint8_t kind = Bits;

    friend bool operator==(QueryMask const&, QueryMask const&) = default;
};

// Words that begin with "!" are left out; leading "^" and "'" and trailing "$" are not part of a word.
QueryMask query_char_mask(std::string_view name_part);

inline constexpr CharMask non_ascii_bit = CharMask { 1 } << 27;

// Inline: the name pass asks it of every name.
inline bool passes_mask_test(QueryMask const& mask, NameView const& record)
{
    if (mask.kind == QueryMask::NoName || (record.mask & non_ascii_bit))
        return true;
    bool const readings_may_match = record.reading_count != 0 && (record.readings_mask & non_ascii_bit);
    if (mask.kind == QueryMask::Uncased)
        return readings_may_match;
    return (record.mask & mask.bits) == mask.bits
        || (record.reading_count != 0 && (readings_may_match || (record.readings_mask & mask.bits) == mask.bits));
}

// The name is scored when the mask allows it; otherwise, or when it does not match, the stored
// readings are, the best of them worth three quarters.
ScoredMatch match_name_record(QueryMask const& mask, Pattern const& pattern, NameView const& record, Matcher& matcher);

// match_name_record for a pattern that fuzzy_bounds accepts (with its bounds), which needs to weigh
// only the names that do not begin with the pattern's characters, and those only when
// `weigh_elsewhere`: otherwise such a name's score is left at its bound, for a search whose best
// candidates may already all score more.
struct BoundedMatch {
    ScoredMatch match;
    bool weighed = true; // false: match.score is only the most it can be
    bool at_start = false;
};
BoundedMatch match_name_record_bounded(QueryMask const& mask, Pattern const& pattern, FuzzyBounds const& bounds,
    NameView const& record, Matcher& matcher, bool weigh_elsewhere);

// A candidate hit. Better first: higher score, then the shorter name, then the lower entry index.
struct RankedEntry {
    uint32_t score = 0;
    uint32_t inverted_index = 0;
    uint16_t inverted_length = 0;

    static RankedEntry of(uint32_t score, uint32_t entry_index, uint64_t name_length)
    {
        return { score, ~entry_index, static_cast<uint16_t>(~static_cast<uint16_t>(name_length & 0xFFFF)) };
    }
    uint32_t entry_index() const { return ~inverted_index; }

    friend bool operator==(RankedEntry const&, RankedEntry const&) = default;
};

// True when `a` ranks before `b`.
inline bool ranks_before(RankedEntry const& a, RankedEntry const& b)
{
    if (a.score != b.score)
        return a.score > b.score;
    if (a.inverted_length != b.inverted_length)
        return a.inverted_length > b.inverted_length;
    return a.inverted_index > b.inverted_index;
}

// Keeps the best `capacity` entries offered, the worst of them at hand to be replaced.
class CandidateHeap {
public:
    explicit CandidateHeap(size_t capacity);

    void offer(RankedEntry entry);
    // False when no entry scoring at most `score` could be kept.
    bool may_take(uint32_t score) const
    {
        return m_entries.size() < m_capacity || (!m_entries.empty() && score >= m_entries.front().score);
    }
    // The entries kept, best first; the heap is left empty.
    std::vector<RankedEntry> take_sorted();
    size_t size() const { return m_entries.size(); }

private:
    size_t m_capacity;
    std::vector<RankedEntry> m_entries; // a heap with the worst entry at the front
};

// The match of one name record: score in bits 0-31, the name's length in bytes (cut to 16 bits)
// in bits 32-47, bit 48 when the name-only exact pattern matched too, bit 49 when a file of this
// name passes the query's name filters (extension and type), bit 50 when the score is only the
// most the name can score (it was left unweighed: see match_name_record_bounded).
using NameResult = uint64_t;

inline constexpr NameResult name_result_file_passes = uint64_t { 1 } << 49;
inline constexpr NameResult name_result_unweighed = uint64_t { 1 } << 50;

constexpr NameResult make_name_result(uint32_t score, uint64_t name_length, bool exact)
{
    return score | (name_length & 0xFFFF) << 32 | (exact ? uint64_t { 1 } << 48 : 0);
}

// Leaves the elements of a resize uninitialised, so that a long list filled by many threads at
// once has its fresh pages first touched by those threads, not all by the one that sized it.
template<class T> struct UninitializedAllocator : std::allocator<T> {
    template<class U> struct rebind {
        using other = UninitializedAllocator<U>;
    };
    UninitializedAllocator() = default;
    template<class U> UninitializedAllocator(UninitializedAllocator<U> const&) noexcept { }
    template<class U> void construct(U* at) noexcept { ::new (static_cast<void*>(at)) U; }
    template<class U, class... Args> void construct(U* at, Args&&... args)
    {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
};

// Which name records matched: one bit per 4-byte unit of the names arena (a record at offset o
// owns bit o / 4), the set bits counted per word, and one result per set bit in arena order.
struct NameMap {
    std::vector<uint64_t, UninitializedAllocator<uint64_t>> matched_units;
    std::vector<uint32_t, UninitializedAllocator<uint32_t>> ranks;
    std::vector<NameResult, UninitializedAllocator<NameResult>> results;

    static size_t word_count(uint64_t arena_length) { return arena_length / 256 + 1; }
    // Fills `ranks` from the bitmap.
    void compute_ranks();
    // Inline: the record pass asks once per entry.
    std::optional<NameResult> lookup(uint64_t name_offset) const
    {
        uint64_t const word = name_offset / 256;
        uint64_t const bit = (name_offset / 4) % 64;
        if (word >= matched_units.size() || word >= ranks.size() || !(matched_units[word] >> bit & 1))
            return std::nullopt;
        uint64_t const below = bit == 0 ? 0 : matched_units[word] & ((uint64_t { 1 } << bit) - 1);
        uint64_t const position = ranks[word] + static_cast<uint64_t>(std::popcount(below));
        if (position >= results.size())
            return std::nullopt;
        return results[position];
    }
};

} // namespace vumo::core::index
