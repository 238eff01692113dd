#include "core/index/name_search.h"

#include "platform/utf.h"

#include <algorithm>
#include <bit>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace vumo::core::index {

namespace {

constexpr uint64_t chunk_entries = 16'384;
constexpr uint64_t prefetch_distance = 16;

std::string_view trim_white(std::string_view text)
{
    size_t begin = text.size();
    size_t end = 0;
    for (size_t i = 0; i < text.size();) {
        size_t const here = i;
        auto const c = decode_utf8(text, i, Surrogates::Allow);
        if (c && is_white_space(*c))
            continue;
        begin = std::min(begin, here);
        end = i;
    }
    return begin >= end ? std::string_view() : text.substr(begin, end - begin);
}

template<class F> void for_each_word(std::string_view text, F&& visit)
{
    size_t start = 0;
    for (size_t i = 0; i < text.size();) {
        size_t const here = i;
        auto const c = decode_utf8(text, i, Surrogates::Allow);
        if (c && is_white_space(*c)) {
            if (here > start)
                visit(text.substr(start, here - start));
            start = i;
        }
    }
    if (start < text.size())
        visit(text.substr(start));
}

bool has_filters(ParsedQuery const& query)
{
    return query.size_range || query.modified_range || !query.extensions.empty() || !query.categories.empty()
        || query.entry_kind != EntryKindFilter::Any;
}

// A word of three characters or more makes matching rare enough that matching each distinct name
// once, up front, is cheaper than matching names entry by entry.
bool has_long_word(std::string_view name_part)
{
    bool found = false;
    for_each_word(name_part, [&](std::string_view word) {
        while (!word.empty() && (word.front() == '!' || word.front() == '\'' || word.front() == '^'))
            word.remove_prefix(1);
        while (word.ends_with('$'))
            word.remove_suffix(1);
        size_t characters = 0;
        for (size_t i = 0; i < word.size();) {
            (void)decode_utf8(word, i, Surrogates::Allow);
            ++characters;
        }
        found |= characters >= 3;
    });
    return found;
}

// The arena end of name block k: the next block's start, or the arena's end for the last block.
uint64_t block_end(GlobalIndex const& index, size_t k)
{
    auto const offsets = index.name_block_offsets.as_slice();
    uint64_t const arena = index.names.size();
    return k + 1 < offsets.size() ? std::min<uint64_t>(offsets[k + 1], arena) : arena;
}

// The record at `offset` when it is of the commonest form, a name of at most 126 bytes without
// readings, read as read_name_record reads it: a mask of 7 bits in each of the first four bytes and
// 4 in the fifth, whose bit 4 marks readings; a length byte; the name, which starts and ends on
// character boundaries. None for any other record, which read_name_record then reads. The name
// pass reads every record in turn, and this saves the general reader's steps for most of them.
std::optional<NameView> read_plain_record(std::span<uint8_t const> names, uint64_t offset)
{
    uint64_t const n = names.size();
    if (offset > n || n - offset < 6)
        return std::nullopt;
    uint8_t const* const bytes = names.data() + offset;
    uint64_t const length = bytes[5];
    if ((bytes[4] & 0x10) != 0 || length > 126 || length > n - offset - 6)
        return std::nullopt;
    uint64_t const begin = offset + 6;
    uint64_t const stop = begin + length;
    auto const continues = [&](uint64_t at) { return (names[at] & 0xC0) == 0x80; };
    if ((length != 0 && continues(begin)) || (stop != n && continues(stop)))
        return std::nullopt;
    NameView view;
    view.name = std::string_view(reinterpret_cast<char const*>(bytes + 6), static_cast<size_t>(length));
    view.mask = uint32_t(bytes[0] & 0x7F) | uint32_t(bytes[1] & 0x7F) << 7 | uint32_t(bytes[2] & 0x7F) << 14
        | uint32_t(bytes[3] & 0x7F) << 21 | uint32_t(bytes[4] & 0x0F) << 28;
    view.next_offset = (stop + 3) & ~uint64_t { 3 };
    return view;
}

// Reads the records of block k from its start, handing each with its offset to `visit` until it
// returns false, the block ends, or a record does not read.
template<class F> void for_each_record_of_block(GlobalIndex const& index, size_t k, F&& visit)
{
    auto const names = index.names.as_slice();
    uint64_t const end = block_end(index, k);
    uint64_t offset = index.name_block_offsets[k];
    uint64_t const n = names.size();
    while (offset < end && n - offset >= 5) {
        if (auto const plain = read_plain_record(names, offset)) {
            if (!visit(offset, *plain))
                return;
            offset = plain->next_offset;
            continue;
        }
        auto const record = read_name_record(names, offset);
        if (!record || !visit(offset, *record))
            return;
        offset = record->next_offset;
    }
}

// Whether a short query should still get a NameMap: only when a sample of names spread over the
// whole arena shows that the mask test turns most of them away.
bool sample_says_map(GlobalIndex const& index, QueryMask const& mask)
{
    size_t const blocks = index.name_block_offsets.size();
    if (blocks == 0)
        return false;
    size_t const quota = blocks <= records_per_block ? records_per_block / blocks : 1;
    uint64_t sampled = 0;
    uint64_t passing = 0;
    for (size_t k = 0; k < blocks; ++k) {
        size_t taken = 0;
        for_each_record_of_block(index, k, [&](uint64_t, NameView const& record) {
            ++sampled;
            passing += passes_mask_test(mask, record) ? 1 : 0;
            return ++taken < quota;
        });
    }
    return 16 * passing < 8 * sampled;
}

// NameMap::compute_ranks on the jobs: each slice of the bitmap is counted, then its ranks written
// from the sum of the slices before it.
void compute_ranks_parallel(NameMap& map, SearchJobRunner& runner, size_t jobs)
{
    size_t const words = map.matched_units.size();
    size_t const slices = std::max<size_t>(1, std::min(jobs, words / 1024));
    map.ranks.resize(words);
    std::vector<uint32_t> slice_starts(slices + 1, 0);
    auto const slice_begin = [&](size_t s) { return words * s / slices; };
    for (int phase = 0; phase < 2; ++phase) {
        std::atomic<size_t> next_slice { 0 };
        runner.run(slices, [&](size_t, Matcher&) {
            for (;;) {
                size_t const s = next_slice.fetch_add(1, std::memory_order_relaxed);
                if (s >= slices)
                    break;
                uint32_t count = phase == 0 ? 0 : slice_starts[s];
                for (size_t w = slice_begin(s); w < slice_begin(s + 1); ++w) {
                    if (phase == 1)
                        map.ranks[w] = count;
                    count += static_cast<uint32_t>(std::popcount(map.matched_units[w]));
                }
                if (phase == 0)
                    slice_starts[s + 1] = count;
            }
        });
        if (phase == 0) {
            for (size_t s = 0; s < slices; ++s)
                slice_starts[s + 1] += slice_starts[s];
        }
    }
}

// The per-job result lists of both passes, kept from one scan to the next: under Wine, growing a
// fresh list costs far more in first writes to its new pages than the matching that fills it.
// Each scan leases its own lists, so scans running at once never share one.
template<class T> class SpareLists {
public:
    struct Lease {
        explicit Lease(size_t count)
            : lists(count)
        {
            std::lock_guard lock(s_lock);
            for (auto& list : lists) {
                if (s_spares.empty())
                    break;
                list = std::move(s_spares.back());
                s_spares.pop_back();
                list.clear();
            }
        }
        ~Lease()
        {
            std::lock_guard lock(s_lock);
            for (auto& list : lists) {
                // A list of a scan that matched almost everything is not worth the memory it holds.
                if (list.capacity() != 0 && list.capacity() <= max_kept_capacity && s_spares.size() < max_kept_lists)
                    s_spares.push_back(std::move(list));
            }
        }
        Lease(Lease const&) = delete;
        Lease& operator=(Lease const&) = delete;

        std::vector<std::vector<T>> lists;
    };

private:
    static constexpr size_t max_kept_capacity = size_t { 1 } << 18;
    static constexpr size_t max_kept_lists = 64;
    static inline std::mutex s_lock;
    static inline std::vector<std::vector<T>> s_spares;
};

// The name map of the last scan, its lists kept for the next name pass, which then writes into
// pages already touched. A scan that finds the slot empty makes a new map.
class SpareNameMap {
public:
    static NameMap take()
    {
        std::lock_guard lock(s_lock);
        NameMap map = std::move(s_spare).value_or(NameMap {});
        s_spare.reset();
        return map;
    }

    static void give_back(NameMap&& map)
    {
        size_t const bytes = map.matched_units.capacity() * sizeof(uint64_t) + map.ranks.capacity() * sizeof(uint32_t)
            + map.results.capacity() * sizeof(NameResult);
        if (bytes > max_kept_bytes)
            return;
        std::lock_guard lock(s_lock);
        if (!s_spare)
            s_spare = std::move(map);
    }

private:
    static constexpr size_t max_kept_bytes = size_t { 16 } << 20;
    static inline std::mutex s_lock;
    static inline std::optional<NameMap> s_spare;
};

// The results of one block of name records: where they lie in the list of the job that read it.
struct BlockRun {
    size_t block = 0;
    size_t job = 0;
    size_t begin = 0;
    size_t end = 0;
};

// Matches every name record once, a block of records at a time from a shared counter: against the
// name pattern when there is one, and against the name filters when there are some. A name is kept
// when it matches and an entry of it could pass the name filters, as a file or as a folder. None
// when the scan was cancelled.
std::optional<NameMap> build_name_map(GlobalIndex const& index, SearchRequest const& request, ScanSetup const& setup,
    SearchJobRunner& runner, std::function<bool()> const& cancelled)
{
    size_t const blocks = index.name_block_offsets.size();
    NameMap map = SpareNameMap::take();
    std::atomic<size_t> next_block { 0 };
    size_t const jobs = std::min<size_t>(std::max<uint64_t>(1, request.threads), std::max<size_t>(1, blocks));
    // The bitmap is zeroed by the jobs: under Wine one thread first touching all its fresh pages
    // costs more than the whole name pass would gain from the other threads.
    size_t const words = NameMap::word_count(index.names.size());
    map.matched_units.resize(words);
    std::atomic<size_t> next_slice { 0 };
    size_t const slices = std::max<size_t>(1, std::min(jobs, words / 1024));
    runner.run(slices, [&](size_t, Matcher&) {
        for (;;) {
            size_t const s = next_slice.fetch_add(1, std::memory_order_relaxed);
            if (s >= slices)
                break;
            std::fill(map.matched_units.begin() + static_cast<ptrdiff_t>(words * s / slices),
                map.matched_units.begin() + static_cast<ptrdiff_t>(words * (s + 1) / slices), uint64_t { 0 });
        }
    });
    // One list per job rather than per block: few allocations, which threads would contend for.
    // The lists come from earlier scans where they can, their pages already touched.
    typename SpareLists<NameResult>::Lease leased(jobs);
    std::vector<std::vector<NameResult>>& job_results = leased.lists;
    std::mutex runs_lock;
    std::vector<BlockRun> all_runs;
    Pattern const* const pattern = setup.name_pattern ? &*setup.name_pattern : nullptr;
    Pattern const* const exact = setup.exact_name_pattern ? &*setup.exact_name_pattern : nullptr;
    ParsedQuery const* const name_filters = setup.name_filters ? &*setup.name_filters : nullptr;
    // A short fuzzy word matches a good share of all names, and weighing each match is most of the
    // pass. Once more names begin with the word than the scan keeps candidates, the best candidates
    // will likely all be such names, which score the most: the others are left unweighed, and the
    // record pass weighs one only if its entry could still be kept.
    std::optional<FuzzyBounds> const bounds = pattern ? fuzzy_bounds(*pattern) : std::nullopt;
    std::atomic<uint64_t> names_at_start { 0 };

    auto const job = [&](size_t job_index, Matcher& matcher) {
        std::vector<BlockRun> mine;
        std::vector<NameResult>& results = job_results[job_index];
        for (;;) {
            size_t const k = next_block.fetch_add(1, std::memory_order_relaxed);
            if (k >= blocks || cancelled())
                break;
            size_t const begin = results.size();
            bool const weigh_elsewhere = names_at_start.load(std::memory_order_relaxed) < setup.heap_capacity;
            uint64_t block_names_at_start = 0;
            uint64_t word_index = UINT64_MAX;
            uint64_t word_bits = 0;
            auto const flush = [&] {
                if (word_bits != 0)
                    std::atomic_ref(map.matched_units[word_index]).fetch_or(word_bits, std::memory_order_relaxed);
                word_bits = 0;
            };
            for_each_record_of_block(index, k, [&](uint64_t offset, NameView const& record) {
                uint32_t score = 0;
                bool weighed = true;
                if (pattern) {
                    if (!passes_mask_test(setup.mask, record))
                        return true;
                    BoundedMatch match;
                    if (bounds) {
                        match = match_name_record_bounded(
                            setup.mask, *pattern, *bounds, record, matcher, weigh_elsewhere);
                        block_names_at_start += match.at_start ? 1 : 0;
                    } else {
                        match.match = match_name_record(setup.mask, *pattern, record, matcher);
                    }
                    if (!match.match.matched)
                        return true;
                    score = match.match.score;
                    weighed = match.weighed;
                }
                bool const file_passes = !name_filters || passes_query_filters(*name_filters, record.name, false, 0, 0);
                if (!file_passes && !setup.folders_pass_name_filters)
                    return true;
                bool const is_exact = exact && match_name_record(setup.mask, *exact, record, matcher).matched;
                uint64_t const word = offset / 256;
                if (word != word_index) {
                    flush();
                    word_index = word;
                }
                word_bits |= uint64_t { 1 } << (offset / 4 % 64);
                results.push_back(make_name_result(score, record.name.size(), is_exact)
                    | (file_passes ? name_result_file_passes : 0) | (weighed ? 0 : name_result_unweighed));
                return true;
            });
            flush();
            if (block_names_at_start != 0)
                names_at_start.fetch_add(block_names_at_start, std::memory_order_relaxed);
            mine.push_back({ k, job_index, begin, results.size() });
        }
        std::lock_guard lock(runs_lock);
        all_runs.insert(all_runs.end(), mine.begin(), mine.end());
    };
    runner.run(jobs, job);
    if (cancelled())
        return std::nullopt;

    std::sort(all_runs.begin(), all_runs.end(), [](BlockRun const& a, BlockRun const& b) { return a.block < b.block; });
    // The runs are put together in block order by the jobs too: under Wine, first touching the
    // pages of a fresh list costs far more than the copy itself, and one thread would pay it all.
    std::vector<size_t> destinations(all_runs.size());
    size_t count = 0;
    for (size_t i = 0; i < all_runs.size(); ++i) {
        destinations[i] = count;
        count += all_runs[i].end - all_runs[i].begin;
    }
    map.results.resize(count);
    std::atomic<size_t> next_run { 0 };
    runner.run(std::min(jobs, std::max<size_t>(1, all_runs.size())), [&](size_t, Matcher&) {
        for (;;) {
            size_t const i = next_run.fetch_add(1, std::memory_order_relaxed);
            if (i >= all_runs.size())
                break;
            BlockRun const& run = all_runs[i];
            auto const& list = job_results[run.job];
            std::copy(list.begin() + static_cast<ptrdiff_t>(run.begin), list.begin() + static_cast<ptrdiff_t>(run.end),
                map.results.begin() + static_cast<ptrdiff_t>(destinations[i]));
        }
    });
    compute_ranks_parallel(map, runner, jobs);
    return map;
}

std::optional<FileTime> modified_of(GlobalIndex const& index, uint32_t entry)
{
    if (entry >= index.mtimes.size() || index.mtimes[entry] == 0)
        return std::nullopt;
    return file_time_of(index.mtimes[entry]);
}

uint32_t mtime_at(GlobalIndex const& index, uint32_t entry)
{
    return entry < index.mtimes.size() ? index.mtimes[entry] : 0;
}

// Whether the path of an entry's parent matches a folder pattern, asked once per parent in a scan.
class ParentMatches {
public:
    ParentMatches(GlobalIndex const& index, Pattern const& pattern)
        : m_index(index)
        , m_pattern(pattern)
    {
    }

    bool matches(uint32_t entry, Matcher& matcher)
    {
        uint32_t const parent = m_index.entries[entry].parent();
        uint32_t const key = parent == no_parent ? UINT32_MAX : parent;
        if (auto const it = m_answers.find(key); it != m_answers.end())
            return it->second;
        bool const answer
            = key != UINT32_MAX && matcher.score(m_pattern, entry_path(m_index, parent), nullptr).has_value();
        m_answers.emplace(key, answer);
        return answer;
    }

private:
    GlobalIndex const& m_index;
    Pattern const& m_pattern;
    std::unordered_map<uint32_t, bool> m_answers;
};

// Every match of the record pass, ascending and listed once. The chunks' runs put together by
// position are in visiting order, which is ascending unless a candidate list was not. The jobs
// copy the runs, as first touching a long fresh list costs much under Wine.
MatchList merge_matches(std::vector<WorkerResult> const& results, SearchJobRunner& runner, size_t jobs)
{
    struct Run {
        uint64_t position;
        std::span<uint32_t const> matches;
        size_t destination = 0;
    };
    std::vector<Run> runs;
    for (WorkerResult const& result : results) {
        std::span<uint32_t const> const matches(result.matches);
        for (size_t i = 0; i < result.match_runs.size(); ++i) {
            auto const [position, begin] = result.match_runs[i];
            size_t const end = i + 1 < result.match_runs.size() ? result.match_runs[i + 1].second : matches.size();
            runs.push_back({ position, matches.subspan(begin, end - begin) });
        }
    }
    std::sort(runs.begin(), runs.end(), [](Run const& a, Run const& b) { return a.position < b.position; });
    size_t count = 0;
    for (Run& run : runs) {
        run.destination = count;
        count += run.matches.size();
    }
    MatchList all;
    all.resize(count);
    std::atomic<size_t> next_run { 0 };
    runner.run(std::min(jobs, std::max<size_t>(1, runs.size())), [&](size_t, Matcher&) {
        for (;;) {
            size_t const i = next_run.fetch_add(1, std::memory_order_relaxed);
            if (i >= runs.size())
                break;
            std::copy(runs[i].matches.begin(), runs[i].matches.end(),
                all.begin() + static_cast<ptrdiff_t>(runs[i].destination));
        }
    });
    if (!std::is_sorted(all.begin(), all.end()))
        std::sort(all.begin(), all.end());
    // A candidate list may name an entry twice; a match is listed once.
    all.erase(std::unique(all.begin(), all.end()), all.end());
    return all;
}

SearchOutcome cancelled_outcome()
{
    SearchOutcome outcome;
    outcome.cancelled = true;
    return outcome;
}

} // namespace

WorkerResult run_index_query(std::atomic<uint64_t>& cursor, uint64_t total, std::function<bool()> const& cancelled,
    GlobalIndex const& index, SearchRequest const& request, ScanSetup const& setup, Matcher& matcher,
    std::vector<uint32_t> matches_buffer)
{
    WorkerResult result;
    result.matches = std::move(matches_buffer);
    result.matches.clear();
    CandidateHeap heap(setup.heap_capacity);
    auto const entries = index.entries.as_slice();
    auto const names = index.names.as_slice();
    ParsedQuery const* const name_filters = setup.name_filters ? &*setup.name_filters : nullptr;
    ParsedQuery const* const column_filters = setup.column_filters ? &*setup.column_filters : nullptr;

    // Tests one entry and keeps it when it matches.
    auto const visit = [&](uint32_t entry) {
        if (entry >= entries.size())
            return;
        EntryRecord const record = entries[entry];
        if (!request.include_hidden && (record.kind() & kind::hidden))
            return;
        bool const is_folder = (record.kind() & kind::folder) != 0;
        // The filters that need no name come first: they cost no read of the names arena.
        if (column_filters
            && !passes_query_filters(*column_filters, {}, is_folder, entry_size(index, entry), mtime_at(index, entry)))
            return;
        uint32_t score = 0;
        uint64_t name_length = 0;
        bool exact = false;
        bool unweighed = false;
        if (setup.name_map) {
            auto const found = setup.name_map->lookup(record.name_offset);
            if (!found)
                return;
            if (name_filters
                && !(is_folder ? setup.folders_pass_name_filters : (*found & name_result_file_passes) != 0))
                return;
            score = setup.name_pattern ? static_cast<uint32_t>(*found) : mtime_at(index, entry);
            name_length = *found >> 32 & 0xFFFF;
            exact = (*found >> 48 & 1) != 0;
            unweighed = (*found & name_result_unweighed) != 0;
        } else {
            if (record.name_offset % 4 != 0 || names.size() - std::min<uint64_t>(names.size(), record.name_offset) < 5)
                return;
            auto const view = read_name_record(names, record.name_offset);
            if (!view || !passes_mask_test(setup.mask, *view))
                return;
            if (name_filters && !passes_query_filters(*name_filters, view->name, is_folder, 0, 0))
                return;
            if (setup.name_pattern) {
                ScoredMatch const match = match_name_record(setup.mask, *setup.name_pattern, *view, matcher);
                if (!match.matched)
                    return;
                score = match.score;
            } else {
                // Without name text the newest entries come first.
                score = mtime_at(index, entry);
            }
            exact = setup.exact_name_pattern
                && match_name_record(setup.mask, *setup.exact_name_pattern, *view, matcher).matched;
            name_length = view->name.size();
        }
        if (request.collect_all)
            result.matches.push_back(entry);
        if (exact)
            return;
        if (unweighed) {
            // Its score is only the most it can be: weighed when that could still be kept.
            if (!heap.may_take(score))
                return;
            auto const view = read_name_record(names, record.name_offset);
            if (!view)
                return;
            score = match_name_record(setup.mask, *setup.name_pattern, *view, matcher).score;
        }
        heap.offer(RankedEntry::of(score, entry, name_length));
    };

    for (;;) {
        uint64_t const start = cursor.fetch_add(chunk_entries, std::memory_order_relaxed);
        if (start >= total || cancelled())
            break;
        uint64_t const end = std::min(start + chunk_entries, total);
        if (request.collect_all)
            result.match_runs.emplace_back(start, result.matches.size());
        if (request.candidates) {
            for (uint64_t p = start; p < end; ++p)
                visit((*request.candidates)[p]);
        } else if (setup.name_map) {
            // Most entries' names did not match: their bit in the map turns them away at once.
            // Names lie all over the arena (equal names share one record), so the bitmap word an
            // entry needs is asked for some entries ahead, while this one is tested.
            uint64_t const* const units = setup.name_map->matched_units.data();
            uint64_t const last_unit = setup.name_map->matched_units.size() - 1;
            uint64_t const stop = std::min<uint64_t>(end, entries.size());
            for (uint64_t p = start; p < stop; ++p) {
                if (p + prefetch_distance < stop)
                    __builtin_prefetch(
                        units + std::min<uint64_t>(entries[p + prefetch_distance].name_offset / 256, last_unit));
                uint32_t const offset = entries[p].name_offset;
                if (offset / 256 <= last_unit && (units[offset / 256] >> (offset / 4 % 64) & 1) != 0)
                    visit(static_cast<uint32_t>(p));
            }
        } else {
            for (uint64_t p = start; p < end; ++p) {
                if (p + prefetch_distance < end && p + prefetch_distance < entries.size()) {
                    uint32_t const ahead = entries[p + prefetch_distance].name_offset;
                    if (ahead < names.size())
                        __builtin_prefetch(names.data() + ahead);
                }
                visit(static_cast<uint32_t>(p));
            }
        }
    }
    result.ranked = heap.take_sorted();
    return result;
}

SearchOutcome scan_names_parallel(GlobalIndex const& index, SearchRequest const& request)
{
    return scan_names_parallel(index, request, search_pool());
}

SearchOutcome scan_names_parallel(GlobalIndex const& index, SearchRequest const& request, SearchJobRunner& runner)
{
    ParsedQuery const& query = request.query;
    bool const filters = has_filters(query);
    if (query.text.empty() && !filters && (!query.content || trim_white(*query.content).empty()))
        return {};
    if (index.entry_count() == 0)
        return {};

    QueryPathParts const parts = split_query_path(trim_white(query.text));
    ScanSetup setup;
    setup.has_filters = filters;
    if (parts.name.empty()) {
        if (!filters || query.match_mode == 2)
            return {};
        setup.mask.kind = QueryMask::NoName;
    } else {
        setup.name_pattern = build_name_pattern(parts.name, query.match_mode);
        setup.mask = query_char_mask(parts.name);
    }
    auto exact = build_exact_patterns(
        parts.folder ? std::optional<std::string_view>(*parts.folder) : std::nullopt, parts.name, query.match_mode);
    if (exact && !exact->exact_folder)
        setup.exact_name_pattern = exact->exact_name;

    uint64_t const capacity = parts.folder && request.limit > UINT64_MAX / 20 ? UINT64_MAX
        : parts.folder                                                        ? request.limit * 20
                                                                              : request.limit;
    setup.heap_capacity = static_cast<size_t>(std::min<uint64_t>(capacity, SIZE_MAX));

    if (filters) {
        ParsedQuery by_columns = query;
        by_columns.extensions.clear();
        by_columns.categories.clear();
        if (by_columns.size_range || by_columns.modified_range || by_columns.content
            || by_columns.entry_kind != EntryKindFilter::Any)
            setup.column_filters = std::move(by_columns);
        if (!query.extensions.empty() || !query.categories.empty()) {
            ParsedQuery by_name;
            by_name.extensions = query.extensions;
            by_name.categories = query.categories;
            setup.folders_pass_name_filters = passes_query_filters(by_name, {}, true, 0, 0);
            setup.name_filters = std::move(by_name);
        }
    }

    auto const cancelled = [&] { return request.cancel != nullptr && request.cancel->load(std::memory_order_relaxed); };
    // However the scan ends, its name map is kept for the next one.
    struct GiveBackMap {
        ScanSetup* setup = nullptr;
        ~GiveBackMap()
        {
            if (setup && setup->name_map)
                SpareNameMap::give_back(std::move(*setup->name_map));
        }
    } give_back_map;

    // Filters on the name alone are answered once per distinct name too, rather than by reading
    // every entry's name at its own place in the arena.
    bool const map_pays = setup.name_pattern ? has_long_word(parts.name) || sample_says_map(index, setup.mask)
                                             : setup.name_filters.has_value();
    if (!request.candidates && map_pays) {
        setup.name_map = build_name_map(index, request, setup, runner, cancelled);
        give_back_map.setup = &setup;
        if (!setup.name_map)
            return cancelled_outcome();
        // No name matched, so no entry can: the record pass would only look every entry up in vain.
        if (setup.name_map->results.empty()) {
            SearchOutcome outcome;
            if (request.collect_all)
                outcome.all_matches.emplace();
            return outcome;
        }
    }

    uint64_t const total = request.candidates ? request.candidates->size() : index.entry_count();
    uint64_t const chunks = std::max<uint64_t>(1, (total + chunk_entries - 1) / chunk_entries);
    size_t const jobs = static_cast<size_t>(std::min(chunks, std::max<uint64_t>(1, request.threads)));
    std::atomic<uint64_t> cursor { 0 };
    std::vector<WorkerResult> results(jobs);
    std::mutex results_lock;
    size_t finished = 0;
    std::optional<SpareLists<uint32_t>::Lease> match_lists;
    if (request.collect_all)
        match_lists.emplace(jobs);
    runner.run(jobs, [&](size_t job, Matcher& matcher) {
        WorkerResult found = run_index_query(cursor, total, cancelled, index, request, setup, matcher,
            match_lists ? std::move(match_lists->lists[job]) : std::vector<uint32_t>());
        std::lock_guard lock(results_lock);
        results[finished++] = std::move(found);
    });
    if (cancelled())
        return cancelled_outcome();

    std::vector<RankedEntry> ranked;
    for (WorkerResult& result : results)
        ranked.insert(ranked.end(), result.ranked.begin(), result.ranked.end());
    std::sort(ranked.begin(), ranked.end(), ranks_before);
    // An entry named twice in a candidate list is one hit; its two candidates are equal, so adjacent.
    ranked.erase(std::unique(ranked.begin(), ranked.end()), ranked.end());
    // However many jobs did the work, the best candidates of the whole scan go on, no more: with a
    // folder part, more candidates would give more hits only when the pass happened to be split.
    if (ranked.size() > setup.heap_capacity)
        ranked.resize(setup.heap_capacity);

    SearchOutcome outcome;
    if (request.collect_all) {
        outcome.all_matches = merge_matches(results, runner, jobs);
        for (size_t i = 0; i < jobs; ++i)
            match_lists->lists[i] = std::move(results[i].matches);
    }

    Matcher matcher;
    std::optional<Pattern> folder_pattern;
    std::optional<ParentMatches> in_folder;
    if (parts.folder) {
        folder_pattern = build_folder_pattern(*parts.folder, query.match_mode);
        in_folder.emplace(index, *folder_pattern);
    }
    std::optional<ParentMatches> in_exact_folder;
    if (exact && exact->exact_folder)
        in_exact_folder.emplace(index, *exact->exact_folder);

    std::vector<uint32_t> positions;
    for (RankedEntry const& candidate : ranked) {
        if (outcome.hits.size() >= request.limit)
            break;
        uint32_t const entry = candidate.entry_index();
        if (in_folder && !in_folder->matches(entry, matcher))
            continue;
        std::string_view const name = entry_name(index, entry);
        if (in_exact_folder && fuzzy_score_with_pinyin(exact->exact_name, name, matcher).matched
            && in_exact_folder->matches(entry, matcher))
            continue;
        SearchHit hit;
        hit.path = entry_path(index, entry);
        if (setup.name_pattern) {
            positions.clear();
            (void)score_name_with_positions(*setup.name_pattern, name, matcher, positions);
            hit.name_ranges = match_positions_to_ranges(name, positions);
        }
        EntryRecord const record = index.entries[entry];
        hit.size = entry_size(index, entry);
        hit.modified = modified_of(index, entry);
        hit.score = candidate.score;
        hit.is_folder = (record.kind() & kind::folder) != 0;
        hit.offline = record.is_offline_file();
        hit.attributes = entry < index.attributes.size() ? index.attributes[entry] : 0;
        outcome.hits.push_back(std::move(hit));
    }
    return outcome;
}

void sort_hits_by_score(std::vector<SearchHit>& hits)
{
    std::stable_sort(
        hits.begin(), hits.end(), [](SearchHit const& a, SearchHit const& b) { return a.score > b.score; });
}

} // namespace vumo::core::index
