#include "core/model/model.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace vumo::core {

namespace {

bool too_large(size_t changes, size_t entries)
{
    uint64_t const n = std::max<size_t>(entries, 1);
    return changes != 0 && n > max_batch_work / changes;
}

// The names a batch takes out of the listing: its removals and the names of its upserts. A pass
// over a large listing asks this of every entry; a bitmap over the entries' name digests turns
// away nearly all of them without reading their names.
class DroppedNames {
public:
    explicit DroppedNames(ChangeBatch const& batch)
    {
        size_t const count = batch.removed.size() + batch.upserts.size();
        m_names.reserve(count);
        size_t bits = 1024;
        while (bits < count * 32 && bits < (size_t(1) << 22))
            bits *= 2;
        m_bitmap.assign(bits / 64, 0);
        m_mask = bits - 1;
        for (auto const& name : batch.removed)
            add(name);
        for (auto const& entry : batch.upserts)
            add(entry.name);
    }

    bool contains(Entry const& entry) const
    {
        // An entry made otherwise than by new_entry has no digest and is looked up by name.
        if (uint32_t const digest = entry.name_digest(); digest != 0 && !test(digest))
            return false;
        return m_names.contains(entry.name.view());
    }

private:
    bool test(uint32_t digest) const
    {
        size_t const bit = digest & m_mask;
        return (m_bitmap[bit / 64] & (uint64_t(1) << (bit % 64))) != 0;
    }

    void add(SharedString const& name)
    {
        size_t const bit = name_digest(name) & m_mask;
        m_bitmap[bit / 64] |= uint64_t(1) << (bit % 64);
        m_names.insert(name.view());
    }

    std::vector<uint64_t> m_bitmap;
    size_t m_mask = 0;
    std::unordered_set<std::string_view> m_names;
};

// Where a new entry goes among sorted ones: a binary search that settles on the last entry not
// greater than it and steps past that one when it is less.
size_t insertion_index(
    Listing const& listing, EntryVector const& entries, Entry const& entry, TypeKeyCache const& type_keys)
{
    if (entries.empty())
        return 0;
    auto const compare = [&](Entry const& listed) {
        return compare_entries(listing.sort, listed, entry, listed.size, entry.size, 0, 0, type_keys);
    };
    size_t base = 0, size = entries.size();
    while (size > 1) {
        size_t const half = size / 2;
        if (compare(entries[base + half]) <= 0)
            base += half;
        size -= half;
    }
    return compare(entries[base]) < 0 ? base + 1 : base;
}

} // namespace

BatchOutcome apply_listing_changes(Listing& listing, ChangeBatch batch)
{
    if (!listing.loaded) {
        listing.pending.push_back(std::move(batch));
        return BatchOutcome::Queued;
    }
    if (too_large(batch.upserts.size() + batch.removed.size(), listing.entries->size()))
        return BatchOutcome::RelistNeeded;
    ++listing.generation;
    TypeKeyCache const type_keys = build_type_keys(listing.sort, *listing.entries, batch.upserts);

    // Every name of the batch leaves the listing in one pass; of several upserts of one name the
    // last stands, as if each had replaced the one before. A vector that others hold is copied
    // first (sharing the entries' texts), leaving out what goes.
    {
        DroppedNames const dropped(batch);
        auto const gone = [&](Entry const& entry) { return dropped.contains(entry); };
        if (listing.entries.use_count() == 1) {
            auto& entries = *listing.entries;
            size_t kept = 0;
            for (size_t i = 0; i < entries.size(); ++i) {
                if (gone(entries[i]))
                    continue;
                if (kept != i)
                    entries[kept] = std::move(entries[i]);
                ++kept;
            }
            entries.erase(entries.begin() + static_cast<ptrdiff_t>(kept), entries.end());
        } else {
            auto const& old = *listing.entries;
            auto copy = std::make_shared<EntryVector>();
            copy->reserve(old.size() + batch.upserts.size());
            for (size_t i = 0; i < old.size(); ++i) {
                if (!gone(old[i]))
                    copy->push_back(old[i]);
            }
            listing.entries = std::move(copy);
        }
    }
    EntryVector& entries = *listing.entries;
    std::vector<Entry> added;
    {
        std::unordered_map<std::string_view, size_t> last_of_name;
        for (size_t i = 0; i < batch.upserts.size(); ++i)
            last_of_name[batch.upserts[i].name.view()] = i;
        added.reserve(last_of_name.size());
        for (size_t i = 0; i < batch.upserts.size(); ++i) {
            if (last_of_name[batch.upserts[i].name.view()] == i)
                added.push_back(std::move(batch.upserts[i]));
        }
    }
    if (added.empty())
        return BatchOutcome::Applied;

    // Inserting the new entries in their order, each where the binary search puts it, is one
    // merge from the back: every listed entry moves once, however many are added.
    std::sort(added.begin(), added.end(), [&](Entry const& a, Entry const& b) {
        return compare_entries(listing.sort, a, b, a.size, b.size, 0, 0, type_keys) < 0;
    });
    std::vector<size_t> positions(added.size());
    for (size_t i = 0; i < added.size(); ++i) {
        positions[i] = insertion_index(listing, entries, added[i], type_keys);
        if (i > 0)
            positions[i] = std::max(positions[i], positions[i - 1]);
    }
    size_t read = entries.size();
    entries.resize(entries.size() + added.size());
    size_t write = entries.size();
    for (size_t i = added.size(); i-- > 0;) {
        while (read > positions[i])
            entries[--write] = std::move(entries[--read]);
        entries[--write] = std::move(added[i]);
    }
    return BatchOutcome::Applied;
}

BatchOutcome install_listing(Listing& listing, std::shared_ptr<EntryVector> entries, SortSettings sort, bool loaded)
{
    listing.entries = entries ? std::move(entries) : std::make_shared<EntryVector>();
    listing.sort = std::move(sort);
    listing.loaded = loaded;
    ++listing.generation;
    if (!loaded || listing.pending.empty())
        return BatchOutcome::Applied;
    auto waiting = std::exchange(listing.pending, {});
    for (auto& batch : waiting) {
        if (apply_listing_changes(listing, std::move(batch)) == BatchOutcome::RelistNeeded)
            return BatchOutcome::RelistNeeded;
    }
    return BatchOutcome::Applied;
}

FoundEntry find_entry_by_name(std::span<Entry const> entries, std::string_view name)
{
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].name.view() == name)
            return { true, i };
    }
    return { false, entries.size() };
}

} // namespace vumo::core
