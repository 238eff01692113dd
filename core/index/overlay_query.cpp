#include "core/index/overlay_query.h"

#include "core/internal/windows_path.h"
#include "core/model/collate.h"
#include "platform/os_error.h"
#include "platform/utf.h"

#include <algorithm>
#include <limits>
#include <unordered_set>

namespace vumo::core::index {

namespace {

bool has_filters(ParsedQuery const& query)
{
    return query.size_range || query.modified_range || !query.extensions.empty() || !query.categories.empty()
        || query.entry_kind != EntryKindFilter::Any;
}

std::string_view trim_leading_white(std::string_view text)
{
    size_t i = 0;
    while (i < text.size()) {
        size_t next = i;
        auto const c = decode_utf8(text, next, Surrogates::Allow);
        if (!c || !is_white_space(*c))
            break;
        i = next;
    }
    return text.substr(i);
}

// Lists are kept only for texts whose words are all long enough (or not ASCII) to keep them short.
bool words_worth_a_list(std::string_view text)
{
    bool worth = true;
    size_t start = 0;
    auto const word = [&](std::string_view w) {
        if (w.empty())
            return;
        bool const non_ascii = std::ranges::any_of(w, [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
        worth &= non_ascii || w.size() > 2;
    };
    for (size_t i = 0; i < text.size();) {
        size_t const here = i;
        auto const c = decode_utf8(text, i, Surrogates::Allow);
        if (c && is_white_space(*c)) {
            word(text.substr(start, here - start));
            start = i;
        }
    }
    word(text.substr(start));
    return worth;
}

struct PathPieces {
    std::string name; // the last component when it is a normal one
    std::string parent; // the path less its last component; empty when it has none
    std::vector<std::string_view> components; // every element's text, viewing the path, for ordering
};

PathPieces path_pieces(std::string const& path)
{
    PathPieces pieces;
    auto const split = internal::split_windows_path(path);
    for (auto const& element : split.elements)
        pieces.components.push_back(element.text);
    if (split.elements.empty())
        return pieces;
    auto const& last = split.elements.back();
    bool const is_component
        = last.kind != internal::PathElement::Kind::Prefix && last.kind != internal::PathElement::Kind::Root;
    if (last.kind == internal::PathElement::Kind::Normal)
        pieces.name = std::string(last.text);
    if (is_component) {
        for (size_t i = 0; i + 1 < split.elements.size(); ++i)
            internal::append_path(pieces.parent, split.elements[i].text);
    }
    return pieces;
}

// A FILETIME for seconds since 1970; none for 0 and for times too far ahead to hold.
std::optional<FileTime> file_time_of_seconds(uint64_t seconds)
{
    constexpr uint64_t latest = (std::numeric_limits<FileTime>::max() - 116'444'736'000'000'000) / 10'000'000;
    if (seconds == 0 || seconds > latest)
        return std::nullopt;
    return static_cast<FileTime>(seconds) * 10'000'000 + 116'444'736'000'000'000;
}

struct UpsertHit {
    SearchHit hit;
    size_t name_length = 0;
    std::vector<std::string_view> components;
};

} // namespace

bool is_refinable_query(std::string_view text)
{
    if (trim_unicode_whitespace(text).empty())
        return false;
    return text.find_first_of("*:!$'/\\^|") == std::string_view::npos;
}

std::shared_ptr<MatchList const> lookup_refinement(
    std::optional<RefinementEntry> const& slot, std::shared_ptr<GlobalIndex const> const& index, std::string_view text)
{
    if (!slot || !index)
        return nullptr;
    // Same object, by ownership: an index that replaced a freed one at its address is another.
    if (slot->index.owner_before(index) || index.owner_before(slot->index) || slot->index.expired())
        return nullptr;
    std::string_view const earlier = trim_unicode_whitespace(slot->query_text);
    std::string_view const typed = trim_leading_white(text);
    if (earlier.empty() || !typed.starts_with(earlier))
        return nullptr;
    return slot->candidates;
}

std::optional<std::vector<SearchHit>> query_with_overlay(OverlaySearchState& state, std::string_view text, int64_t now,
    int64_t utc_offset, uint8_t match_mode, uint64_t limit, std::atomic<bool> const* cancel)
{
    std::shared_ptr<GlobalIndex const> index = state.current_index.current();
    if (!index)
        index = state.fallback_index.with_locked([](auto const& fallback) { return fallback; });
    if (!index)
        return std::vector<SearchHit> {};

    ParsedQuery parsed = parse_query(text, now, utc_offset);
    parsed.match_mode = match_mode;

    bool const refinable = is_refinable_query(text);
    std::shared_ptr<MatchList const> candidates;
    if (refinable) {
        candidates = state.refinement_cache.with_locked([&](RefinementCache const& cache) {
            auto fuzzy = lookup_refinement(cache.fuzzy_slot, index, text);
            if (match_mode == 1) {
                if (auto exact = lookup_refinement(cache.exact_slot, index, text))
                    return fuzzy && fuzzy->size() < exact->size() ? fuzzy : exact;
            }
            return fuzzy;
        });
    }

    size_t threads = logical_processor_count();
    if (threads == 0)
        threads = 4;
    SearchRequest const request {
        .candidates = candidates ? std::optional<std::span<uint32_t const>>(*candidates) : std::nullopt,
        .limit = limit,
        .threads = threads,
        .cancel = cancel,
        .query = parsed,
        .include_hidden = false,
        .collect_all = refinable && words_worth_a_list(text),
    };
    SearchOutcome outcome = scan_names_parallel(*index, request);
    if (outcome.cancelled)
        return std::nullopt;

    if (outcome.all_matches) {
        RefinementEntry entry { std::string(trim_unicode_whitespace(text)), index,
            std::make_shared<MatchList const>(std::move(*outcome.all_matches)) };
        state.refinement_cache.with_locked([&](RefinementCache& cache) {
            (match_mode == 1 ? cache.exact_slot : cache.fuzzy_slot) = std::move(entry);
        });
    }

    // One state of the overlay for both the index hits and its own entries.
    return state.overlay.with_locked([&](IndexOverlay const& overlay) {
        std::vector<SearchHit> hits;
        std::unordered_set<std::string> kept;
        for (SearchHit& hit : outcome.hits) {
            std::string key = overlay_key(hit.path);
            if (is_removed(overlay, hit.path) || overlay.upserts.contains(key) || kept.contains(key))
                continue;
            kept.insert(std::move(key));
            hits.push_back(std::move(hit));
        }

        auto const finish = [&] {
            if (hits.size() > limit)
                hits.resize(static_cast<size_t>(limit));
            return hits;
        };
        if (overlay.upserts.empty())
            return finish();

        QueryPathParts const parts = split_query_path(trim_unicode_whitespace(parsed.text));
        std::optional<Pattern> name_pattern;
        QueryMask mask;
        if (!parts.name.empty()) {
            name_pattern = build_name_pattern(parts.name, match_mode);
            mask = query_char_mask(parts.name);
        } else if (!has_filters(parsed) || match_mode == 2) {
            return finish();
        } else {
            mask.kind = QueryMask::NoName;
        }
        std::optional<Pattern> folder_pattern;
        if (parts.folder)
            folder_pattern = build_folder_pattern(*parts.folder, match_mode);
        auto const exact = build_exact_patterns(
            parts.folder ? std::optional<std::string_view>(*parts.folder) : std::nullopt, parts.name, match_mode);
        Matcher matcher;
        std::vector<uint32_t> positions;

        std::vector<UpsertHit> upsert_hits;
        for (auto const& [path, entry] : overlay.upserts) {
            EntryMeta const& meta = entry.meta;
            if (meta.hidden || kept.contains(path))
                continue;
            PathPieces pieces = path_pieces(path);
            std::string const& name = pieces.name;
            if (mask.kind != QueryMask::NoName) {
                CharMask const name_mask = char_mask(name);
                bool const passes = (name_mask & CharMask { 1 } << 27)
                    || (mask.kind == QueryMask::Bits && (name_mask & mask.bits) == mask.bits);
                if (!passes)
                    continue;
            }
            auto const modified = static_cast<int64_t>(
                std::min<uint64_t>(meta.modified, static_cast<uint64_t>(std::numeric_limits<int64_t>::max())));
            if (!passes_query_filters(parsed, name, meta.is_folder, meta.size, modified))
                continue;
            uint32_t score = static_cast<uint32_t>(std::min<uint64_t>(meta.modified, UINT32_MAX));
            if (name_pattern) {
                ScoredMatch const match = fuzzy_score_with_pinyin(*name_pattern, name, matcher);
                if (!match.matched)
                    continue;
                score = match.score;
            }
            if (folder_pattern && !matcher.score(*folder_pattern, pieces.parent, nullptr))
                continue;
            if (exact && fuzzy_score_with_pinyin(exact->exact_name, name, matcher).matched
                && (!exact->exact_folder || matcher.score(*exact->exact_folder, pieces.parent, nullptr)))
                continue;
            if (is_removed(overlay, path))
                continue;

            UpsertHit found;
            found.hit.path = path;
            if (name_pattern) {
                positions.clear();
                (void)score_name_with_positions(*name_pattern, name, matcher, positions);
                found.hit.name_ranges = match_positions_to_ranges(name, positions);
            }
            found.hit.size = meta.size;
            found.hit.modified = file_time_of_seconds(meta.modified);
            found.hit.score = score;
            found.hit.is_folder = meta.is_folder;
            found.hit.offline = meta.offline;
            found.hit.attributes = meta.attributes;
            found.name_length = name.size();
            // Views into the overlay's own key, which stays put while the overlay is locked.
            found.components = std::move(pieces.components);
            upsert_hits.push_back(std::move(found));
        }
        std::sort(upsert_hits.begin(), upsert_hits.end(), [](UpsertHit const& a, UpsertHit const& b) {
            if (a.hit.score != b.hit.score)
                return a.hit.score > b.hit.score;
            if (a.name_length != b.name_length)
                return a.name_length < b.name_length;
            return a.components < b.components;
        });
        for (UpsertHit& found : upsert_hits)
            hits.push_back(std::move(found.hit));
        sort_hits_by_score(hits);
        return finish();
    });
}

} // namespace vumo::core::index
