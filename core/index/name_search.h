#pragma once

// The computer-wide search by name over a saved index. One scan has up to two passes, each split
// into jobs on the search pool: a name pass that matches every distinct name once and marks the
// matches in a NameMap (when that pays: long words, or a query whose character mask turns most
// names away), and a record pass that tests every entry (hidden flag, name, filters) and keeps each
// job's best candidates in a bounded heap. The calling thread then merges the candidates, applies
// the folder part of the query and builds the hits with their paths and highlights.
//
// The index is only read, and must not change during a scan; any number of scans may run at once.

#include "core/index/name_patterns.h"
#include "core/index/search_pool.h"
#include "core/index/search_rules.h"
#include "core/index/storage.h"
#include "core/index_query/query.h"
#include "core/model/entry.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vumo::core::index {

struct SearchRequest {
    // When present only these entries are visited, in this order (the matches of an earlier,
    // wider search); the caller keeps the list alive during the scan.
    std::optional<std::span<uint32_t const>> candidates;
    uint64_t limit = 0;
    uint64_t threads = 1; // the most jobs a pass may start; 0 counts as 1
    std::atomic<bool> const* cancel = nullptr;
    ParsedQuery const& query;
    bool include_hidden = false;
    bool collect_all = false;
};

struct SearchHit {
    std::string path;
    Ranges name_ranges; // of the name's bytes that the name pattern matched
    uint64_t size = 0;
    std::optional<FileTime> modified;
    uint32_t score = 0;
    bool is_folder = false;
    bool offline = false; // a file whose data is not on the volume
    uint8_t attributes = 0; // index_attributes

    friend bool operator==(SearchHit const&, SearchHit const&) = default;
};

// A list of entries, left unzeroed when sized so that the threads that fill it touch its pages.
using MatchList = std::vector<uint32_t, UninitializedAllocator<uint32_t>>;

struct SearchOutcome {
    std::vector<SearchHit> hits; // best first
    // Every matching entry, ascending: only when asked for and the scan ran to its end.
    std::optional<MatchList> all_matches;
    bool cancelled = false;
};

// What one job of the record pass found: its best candidates in no order and, when every match is
// wanted, the entries it matched, in the order of the positions it visited. `match_runs` says where
// each chunk it took begins: its first position, and the index in `matches` of the chunk's first
// match. Merging the runs by position gives every match in visiting order without sorting them.
struct WorkerResult {
    std::vector<RankedEntry> ranked;
    std::vector<uint32_t> matches;
    std::vector<std::pair<uint64_t, size_t>> match_runs;
};

// What the jobs of the record pass share, made once per scan.
struct ScanSetup {
    std::optional<Pattern> name_pattern;
    // Names that match it are matches but never hits: the exact search before this one has them.
    std::optional<Pattern> exact_name_pattern;
    size_t heap_capacity = 0;
    std::optional<NameMap> name_map;
    QueryMask mask;
    bool has_filters = false;
    // With filters, the query's filters split by what they read: the extension and type tests read
    // the name (a name pass answers them once per distinct name, in bit 49 of its results), the
    // others only the entry's columns. Each test stands alone, so passing both is passing all.
    std::optional<ParsedQuery> name_filters;
    std::optional<ParsedQuery> column_filters;
    // Whether a folder passes the name filters; for a folder they never depend on its name.
    bool folders_pass_name_filters = true;
};

SearchOutcome scan_names_parallel(GlobalIndex const& index, SearchRequest const& request);
// The same on the runner given instead of the process's search pool.
SearchOutcome scan_names_parallel(GlobalIndex const& index, SearchRequest const& request, SearchJobRunner& runner);

// One job of the record pass: takes chunks of 16,384 positions from `cursor` until `total` is
// reached or the cancel check says so. Its matches go into `matches_buffer`, emptied first: a list
// kept from an earlier scan saves growing a fresh one.
WorkerResult run_index_query(std::atomic<uint64_t>& cursor, uint64_t total, std::function<bool()> const& cancelled,
    GlobalIndex const& index, SearchRequest const& request, ScanSetup const& setup, Matcher& matcher,
    std::vector<uint32_t> matches_buffer = {});

// By descending score; equal scores keep their order.
void sort_hits_by_score(std::vector<SearchHit>& hits);

} // namespace vumo::core::index
