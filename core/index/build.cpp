#include "core/index/build.h"

#include "core/index/build_folders.h"
#include "core/index/build_items.h"
#include "core/index/file_kinds.h"
#include "core/index/walk.h"
#include "core/index/walk_reuse.h"
#include "core/index_service/cache.h"
#include "core/model/lower_case.h"
#include "platform/log.h"
#include "platform/utf.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <unordered_set>

namespace vumo::core::index {

namespace {

constexpr char const* log_target = "vumo_core::index::build";

constexpr uint32_t dropped = 0xFFFFFFFF; // a record whose children are left out
constexpr uint32_t summary_slot_base = 0x10000000; // + k: a record counted into summary slot k
constexpr uint32_t wants_summary = 0x40000000; // on an entry number, until its slot is made
constexpr uint64_t unusable = UINT64_MAX;

uint64_t seconds_since_1970()
{
    auto const now = std::chrono::system_clock::now().time_since_epoch();
    auto const seconds = std::chrono::duration_cast<std::chrono::seconds>(now).count();
    return seconds < 0 ? 0 : static_cast<uint64_t>(seconds);
}

std::string ascii_lower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

std::string join_path(std::string_view folder, std::string_view name)
{
    std::string path(folder);
    if (!path.empty() && path.back() != '\\' && path.back() != '/')
        path += '\\';
    path += name;
    return path;
}

uint64_t saturating_add(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

// The sizes of the index before a root's listing, so that a listing that fails leaves no trace.
struct ListingMark {
    uint32_t entries = 0;
    uint64_t names = 0;
    std::optional<NameDedup> dedup;
};

// One root's listing, turned group by group (the children of one folder) into entries.
class RootListing {
public:
    RootListing(GlobalIndex& index, uint32_t root_entry, IndexBuildSettings const& settings)
        : m_index(index)
        , m_root_entry(root_entry)
        , m_settings(settings)
    {
    }

    // Whole groups are taken from the batch where they stand; only the last group of a batch,
    // which the next batch may continue, is copied.
    void accept(std::span<Listed const> batch)
    {
        size_t start = 0;
        if (!m_carried.empty()) {
            while (start < batch.size() && batch[start].parent == m_carried.back().parent)
                m_carried.push_back(batch[start++]);
            if (start == batch.size())
                return;
            add_group(m_carried);
            m_carried.clear();
        }
        while (start < batch.size()) {
            size_t end = start + 1;
            while (end < batch.size() && batch[end].parent == batch[start].parent)
                ++end;
            if (end == batch.size()) {
                m_carried.assign(batch.begin() + static_cast<ptrdiff_t>(start), batch.end());
                return;
            }
            add_group(batch.subspan(start, end - start));
            start = end;
        }
    }

    // Adds the group still held from the last batch.
    void flush()
    {
        add_group(m_carried);
        m_carried.clear();
    }

    // Folders with an offline attribute whose children the listing never showed.
    void mark_offline_folders()
    {
        for (uint32_t folder : m_offline_folders)
            mark_not_indexed(m_index, folder);
    }

private:
    void add_group(std::span<Listed const> group);
    uint32_t add(uint32_t folder, Listed const& record, std::string const& folder_path,
        std::vector<std::string> const& siblings);
    uint32_t count(Listed const& record, uint32_t slot_value);

    GlobalIndex& m_index;
    uint32_t m_root_entry;
    IndexBuildSettings const& m_settings;
    std::vector<Listed> m_carried;
    std::vector<uint32_t> m_slots; // per record processed: what its children go under
    std::unordered_set<uint32_t> m_offline_folders;
};

void RootListing::add_group(std::span<Listed const> group)
{
    if (group.empty())
        return;
    // Grown as the index's columns are, fourfold up to 16 MiB, to fault in fewer fresh pages.
    if (m_slots.capacity() - m_slots.size() < group.size()) {
        size_t const factor = m_slots.capacity() < (size_t(4) << 20) ? 4 : 2;
        m_slots.reserve(std::max({ m_slots.size() + group.size(), m_slots.capacity() * factor, size_t(4096) }));
    }
    uint32_t const parent = group.front().parent;
    uint32_t const folder = parent == Listed::in_root ? m_root_entry
        : parent < m_slots.size()                     ? m_slots[parent]
                                                      : dropped;
    m_offline_folders.erase(folder);
    if (folder == dropped) {
        m_slots.insert(m_slots.end(), group.size(), dropped);
    } else if (folder >= summary_slot_base) {
        for (auto const& record : group)
            m_slots.push_back(count(record, folder));
    } else {
        std::string folder_path;
        if (!m_settings.excluded_paths.empty())
            folder_path = entry_path(m_index, folder);
        std::vector<std::string> siblings;
        if (m_settings.skip_build_dirs) {
            siblings.reserve(group.size());
            for (auto const& record : group)
                siblings.push_back(to_lower(record.name));
        }
        size_t const first = m_slots.size();
        // The names' lookups are started a window ahead of the adding, so that their memory
        // reads overlap instead of stalling one by one.
        constexpr size_t window = 16;
        std::array<std::string_view, window> ahead;
        for (size_t i = 0; i < group.size(); ++i) {
            if (i % window == 0) {
                size_t const count = std::min(window, group.size() - i);
                for (size_t k = 0; k < count; ++k)
                    ahead[k] = group[i + k].name;
                prefetch_names(m_index, std::span(ahead).first(count));
            }
            m_slots.push_back(add(folder, group[i], folder_path, siblings));
        }
        for (size_t i = 0; i < group.size(); ++i) {
            uint32_t const value = m_slots[first + i];
            if ((value & wants_summary) == 0 && is_offline(group[i].attributes))
                m_offline_folders.insert(value);
        }
        for (size_t i = first; i < m_slots.size(); ++i) {
            uint32_t& value = m_slots[i];
            if (value == dropped || (value & wants_summary) == 0)
                continue;
            size_t const slot = m_index.summary_entries.size();
            if (slot > 0xEFFFFFFE) {
                value = dropped;
                continue;
            }
            m_index.summary_entries.push(value & ~wants_summary);
            for (size_t v = 0; v < summary_value_count; ++v)
                m_index.summary_values.push(0);
            value = summary_slot_base + static_cast<uint32_t>(slot);
        }
    }
}

uint32_t RootListing::add(
    uint32_t folder, Listed const& record, std::string const& folder_path, std::vector<std::string> const& siblings)
{
    auto const listing = listing_kind_of(record.attributes, record.link);
    auto const added = add_item(m_index, folder, record.name, listing, record.size, record.mtime, record.attributes);
    // Links are never followed.
    if (!added.added || listing != ListingKind::Folder)
        return dropped;
    auto const lower = to_lower(record.name);
    bool const summarised = (m_settings.skip_build_dirs && is_build_output_folder(lower, siblings))
        || (!m_settings.excluded_paths.empty()
            && is_excluded_location(m_settings.excluded_paths, join_path(folder_path, record.name)));
    bool const skipped = is_skipped_system_name(lower);
    bool const system = (record.attributes & (0x2 | 0x4)) == (0x2 | 0x4);
    if (!summarised && !skipped && !system)
        return added.entry;
    mark_not_indexed(m_index, added.entry);
    return summarised && !skipped && !system ? added.entry | wants_summary : dropped;
}

// A summarised folder's contents are counted, not indexed. Anything below it that cannot be
// counted (a skipped, offline or system folder) makes the summary unusable.
uint32_t RootListing::count(Listed const& record, uint32_t slot_value)
{
    size_t const base = size_t(slot_value - summary_slot_base) * summary_value_count;
    auto& values = m_index.summary_values.owned();
    if (values.size() < base + summary_value_count || record.link)
        return dropped;
    uint64_t* v = values.data() + base;
    if (record.attributes & 0x10) {
        if (is_offline(record.attributes) || (record.attributes & (0x2 | 0x4)) == (0x2 | 0x4)
            || is_skipped_system_name(ascii_lower(record.name))) {
            v[summary::total_bytes] = unusable;
            return dropped;
        }
        if (v[summary::total_bytes] != unusable)
            ++v[summary::folder_count];
        return slot_value;
    }
    if (v[summary::total_bytes] == unusable)
        return dropped;
    std::string extension;
    auto const dot = record.name.rfind('.');
    if (dot != std::string::npos) {
        std::string_view const after = std::string_view(record.name).substr(dot + 1);
        if (after.size() <= 16 && is_valid_utf8(after))
            extension = ascii_lower(after);
    }
    v[summary::total_bytes] += record.size;
    if (!is_offline(record.attributes)) {
        uint64_t const rounded = record.size > UINT64_MAX - 4095 ? unusable : (record.size + 4095) / 4096 * 4096;
        v[summary::allocated_bytes] = saturating_add(v[summary::allocated_bytes], rounded);
    }
    ++v[summary::file_count];
    v[summary::class_bytes + extension_index_class(extension)] += record.size;
    return dropped;
}

ListingMark mark_of(GlobalIndex const& index) { return { index.entry_count(), index.names.size(), index.name_dedup }; }

// Back to the state before a listing: its root entry stays, everything it added goes.
void roll_back(GlobalIndex& index, ListingMark& mark)
{
    index.entries.owned().resize(mark.entries);
    index.sizes.owned().resize(mark.entries);
    index.mtimes.owned().resize(mark.entries);
    index.attributes.owned().resize(mark.entries);
    auto const cut_before = [&](IndexColumn<uint32_t>& column, uint64_t limit) {
        auto& values = column.owned();
        auto const first = std::lower_bound(values.begin(), values.end(), limit);
        values.erase(first, values.end());
        return values.size();
    };
    index.large_sizes.owned().resize(cut_before(index.large_size_entries, mark.entries));
    index.summary_values.owned().resize(cut_before(index.summary_entries, mark.entries) * summary_value_count);
    index.names.owned().resize(mark.names);
    size_t const blocks = cut_before(index.name_block_offsets, mark.names);
    uint64_t records = 0;
    if (blocks != 0) {
        records = uint64_t(blocks - 1) * records_per_block;
        auto const names = index.names.as_slice();
        for (uint64_t offset = index.name_block_offsets[blocks - 1]; offset < names.size(); ++records) {
            auto const record = read_name_record(names, offset);
            if (!record)
                break;
            offset = record->next_offset;
        }
    }
    index.name_record_count = records;
    index.name_dedup = std::move(mark.dedup);
}

} // namespace

IoResult<void> decline_listing(std::string_view, ListingBatchStep const&)
{
    return std::unexpected(IoError::from_kind(IoErrorKind::Unsupported, "listing declined"));
}

GlobalIndex build_index(SharedFileSystem const& file_system, std::vector<std::string> const& roots,
    unsigned worker_count, std::atomic<bool> const& cancel, BuildProgress& progress,
    std::function<void()> const& on_worker_start, IndexBuildSettings const& settings, RootLister const& list_root,
    std::optional<PreviousIndex> const& previous)
{
    std::optional<PreviousIndexView> view;
    if (previous && previous->index)
        view.emplace(*previous);
    GlobalIndex index;
    index.generation = seconds_since_1970();
    index.settings_fingerprint = index_service::index_settings_fingerprint(settings.excluded_paths);
    index.skip_build_dirs = settings.skip_build_dirs;
    index.roots = roots;
    index.name_dedup.emplace();

    // A rebuild is seldom far from the index it replaces: room for that much up front spares the
    // build growing its columns (each new buffer's pages are faulted in as they are written).
    uint64_t expected_entries = progress.expected_entries;
    uint64_t expected_name_bytes = progress.expected_name_bytes;
    uint64_t expected_names = 0;
    if (previous && previous->index) {
        expected_entries = std::max<uint64_t>(expected_entries, previous->index->entry_count());
        expected_name_bytes = std::max<uint64_t>(expected_name_bytes, previous->index->names.size());
        expected_names = previous->index->name_record_count;
    }
    uint64_t const expected = std::min<uint64_t>(expected_entries + expected_entries / 16, max_entries);
    index.entries.owned().reserve(expected);
    index.sizes.owned().reserve(expected);
    index.mtimes.owned().reserve(expected);
    index.attributes.owned().reserve(expected);
    index.names.owned().reserve(std::min<uint64_t>(expected_name_bytes + expected_name_bytes / 16, uint64_t(1) << 32));
    index.name_dedup->reserve(std::min<uint64_t>(expected_names + expected_names / 16, max_entries));

    WalkJobQueue jobs;
    uint64_t pending = 0;
    for (auto const& root : roots) {
        // A path may hold a lone surrogate, which a name record cannot: the entry shows U+FFFD in
        // its place while the lister and the walk still get the path as given.
        auto const name = is_valid_utf8(root) ? root : to_utf8(to_wide_nul(root));
        auto const root_entry = push_entry(index, no_parent, name, kind::folder, 0, 0, 0);
        if (!root_entry.added)
            continue;
        if (view)
            view->match_root(index, root_entry.entry);
        if (cancel.load(std::memory_order_relaxed))
            continue;

        auto mark = mark_of(index);
        RootListing listing(index, root_entry.entry, settings);
        auto const listed = list_root ? list_root(root,
                                [&](std::span<Listed const> batch) {
                                    if (cancel.load(std::memory_order_relaxed))
                                        return false;
                                    progress.items_seen.fetch_add(batch.size(), std::memory_order_relaxed);
                                    listing.accept(batch);
                                    return true;
                                })
                                      : decline_listing(root, {});
        listing.flush();
        if (!listed) {
            roll_back(index, mark);
            // A listing the build stopped itself is no failure worth a warning.
            if (listed.error().kind() != IoErrorKind::Unsupported && !cancel.load(std::memory_order_relaxed))
                VUMO_LOG_WARN(log_target, "global search: MFT listing failed for {}, walking instead: {}", root,
                    listed.error().to_string());
            ++pending;
            jobs.send({ root_entry.entry, root });
            continue;
        }
        listing.mark_offline_folders();
        VUMO_LOG_INFO(log_target, "global search: {} MFT listing, {} items", root, index.entry_count() - mark.entries);
    }

    walk_unlisted_roots(index, jobs, pending, worker_count, *file_system, cancel, on_worker_start, progress, settings,
        roots, view ? &*view : nullptr);

    progress.exchange_snapshot(nullptr).reset();
    index.name_dedup.reset();
    return index;
}

} // namespace vumo::core::index
