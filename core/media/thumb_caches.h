#pragma once

// The process-wide thumbnail caches: encoded thumbnails in memory (48 MiB, least recently used
// first out) in front of the disk store (256 MiB), and the set of files that gave no thumbnail.
// Both caches hold the same bytes under the same keys (the kind left out), including the 13-byte
// picture-size records.
//
// Threads: any. The memory cache's mutex is held only for a lookup or an insert, never while
// decoding, encoding or touching the disk; the failure set has a mutex of its own.

#include "core/media/media_key.h"
#include "core/thumb_cache/thumb_cache.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vumo::core {

using SharedBytes = std::shared_ptr<std::vector<uint8_t> const>;

class ThumbMemoryCache {
public:
    static constexpr uint64_t default_budget = 50'331'648;

    explicit ThumbMemoryCache(uint64_t budget = default_budget)
        : m_budget(budget)
    {
    }

    // The bytes under the key; a hit becomes the most recently used.
    SharedBytes lookup(MediaKey const& key);
    // Stores or replaces; when the total passes the budget, the least recently used slots go
    // until nine tenths of the budget are left (the slot just stored goes last).
    void insert(MediaKey const& key, SharedBytes bytes);
    void clear();

    uint64_t total() const;
    size_t slot_count() const;
    // Bytes the cache spends on one slot besides the thumbnail itself (map node, key, counters).
    static size_t slot_overhead(MediaKey const& key);

private:
    struct Slot {
        SharedBytes bytes;
        uint64_t last_access = 0;
    };

    mutable std::mutex m_mutex;
    std::unordered_map<MediaKey, Slot, CachedPictureHash, CachedPictureEqual> m_entries;
    uint64_t m_clock = 0;
    uint64_t m_budget;
    uint64_t m_total = 0;
};

struct ThumbCaches {
    ThumbMemoryCache memory;
    std::shared_ptr<ThumbCache> disk; // none without a local data folder
};

// Made on first use, over the local data folder's "thumbs", and never dropped.
ThumbCaches& thumb_caches();
std::unique_ptr<ThumbCaches> new_thumb_caches(std::optional<std::string> folder, uint64_t max_total);

// Files that gave no thumbnail (path, size, time), at most 4,096; the next one empties the set.
void remember_failed_thumbnail(MediaKey const& key);
bool is_failed_thumbnail(std::string_view path, uint64_t file_size, std::optional<FileTime> modified);

// The keys a loader's own jobs found without a picture, for the loader's life.
class LoaderFailures {
public:
    void remember(MediaKey const& key);
    bool contains(MediaKey const& key) const;

private:
    mutable std::mutex m_mutex;
    std::unordered_set<MediaKey, CachedPictureHash, CachedPictureEqual> m_keys;
};

} // namespace vumo::core
