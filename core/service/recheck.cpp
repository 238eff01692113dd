#include "core/service/recheck.h"

#include "core/model/item_state.h"

#include <unordered_map>

// Runs on: the request's own thread "recheck-N", which owns its maps.

namespace vumo::core {

namespace {

// What the thread remembers of an item; a difference in any field makes the item an upsert.
struct EntryFingerprint {
    uint64_t size;
    std::optional<FileTime> modified;
    EntryKind::Case kind; // whether a link points to a folder does not count
    uint32_t attributes;

    friend bool operator==(EntryFingerprint const&, EntryFingerprint const&) = default;
};

EntryFingerprint fingerprint_of(Entry const& entry)
{
    return { entry.size, entry.modified, entry.kind.which(), entry.attributes };
}

using KnownItems = std::unordered_map<SharedString, EntryFingerprint>;

} // namespace

void recheck_folder_thread(std::string path, ListingContext context, std::shared_ptr<EntryVector const> entries,
    bool show_hidden, Receiver<RecheckSignal> signals)
{
    KnownItems known;
    known.reserve(entries ? entries->size() : 0);
    if (entries)
        for (auto const& entry : *entries)
            known.insert_or_assign(entry.name, fingerprint_of(entry));
    entries.reset();

    while (signals.recv()) {
        if (!context.is_current())
            return;
        auto reader = context.fs->read_dir(path);
        if (!reader)
            continue;

        KnownItems seen;
        seen.reserve(known.size());
        std::vector<Entry> upserts;
        while (auto step = (*reader)->next()) {
            // An error ends the listing early: items not reached yet count as removed.
            if (!*step)
                break;
            if (!context.is_current())
                return;
            auto& entry = **step;
            // Hidden items are neither seen nor sent, so an item that became hidden is removed.
            if (is_hidden_by_settings(entry.attributes, entry.name, show_hidden))
                continue;
            auto const print = fingerprint_of(entry);
            auto const it = known.find(entry.name);
            if (it == known.end() || !(it->second == print))
                upserts.push_back(entry);
            seen.insert_or_assign(entry.name, print);
            if (seen.size() > recheck_item_limit)
                return; // too large to list again and again
        }

        std::vector<SharedString> removed;
        for (auto const& [name, print] : known)
            if (!seen.contains(name))
                removed.push_back(name);
        known = std::move(seen);
        if (upserts.empty() && removed.empty())
            continue;
        context.deliver(ListingMessage {
            ListingMessage::Changes { ChangeBatch { std::move(upserts), std::move(removed) }, context.request_id } });
    }
}

} // namespace vumo::core
