#include "core/media/thumb_caches.h"

#include "platform/data_folders.h"

#include <algorithm>

namespace vumo::core {

namespace {

constexpr size_t max_failed = 4096;

struct FailedKey {
    std::string path;
    uint64_t file_size = 0;
    std::optional<FileTime> modified;
};
struct FailedHash {
    size_t operator()(FailedKey const& key) const
    {
        return path_hash(key.path) ^ std::hash<uint64_t> {}(key.file_size)
            ^ std::hash<int64_t> {}(key.modified.value_or(-1));
    }
};
struct FailedEqual {
    bool operator()(FailedKey const& a, FailedKey const& b) const
    {
        return a.file_size == b.file_size && a.modified == b.modified && same_path(a.path, b.path);
    }
};

struct FailedThumbnails {
    std::mutex mutex;
    std::unordered_set<FailedKey, FailedHash, FailedEqual> keys;
};

FailedThumbnails& failed_thumbnails()
{
    static FailedThumbnails* failed = new FailedThumbnails;
    return *failed;
}

} // namespace

SharedBytes ThumbMemoryCache::lookup(MediaKey const& key)
{
    std::lock_guard lock(m_mutex);
    ++m_clock;
    auto found = m_entries.find(key);
    if (found == m_entries.end())
        return nullptr;
    found->second.last_access = m_clock;
    return found->second.bytes;
}

void ThumbMemoryCache::insert(MediaKey const& key, SharedBytes bytes)
{
    std::lock_guard lock(m_mutex);
    ++m_clock;
    uint64_t const length = bytes ? bytes->size() : 0;
    m_total += length;
    if (auto slot = m_entries.find(key); slot != m_entries.end()) {
        m_total -= slot->second.bytes ? slot->second.bytes->size() : 0;
        slot->second = Slot { std::move(bytes), m_clock };
    } else {
        m_entries.emplace(key, Slot { std::move(bytes), m_clock });
    }
    if (m_total <= m_budget)
        return;
    std::vector<std::pair<uint64_t, MediaKey const*>> order;
    order.reserve(m_entries.size());
    for (auto const& [slot_key, value] : m_entries)
        order.emplace_back(value.last_access, &slot_key);
    std::ranges::sort(order, {}, &std::pair<uint64_t, MediaKey const*>::first);
    uint64_t const keep = (m_budget / 10) * 9;
    std::vector<MediaKey> evicted;
    for (auto const& [access, slot_key] : order) {
        if (m_total <= keep)
            break;
        auto const& value = m_entries.at(*slot_key);
        m_total -= value.bytes ? value.bytes->size() : 0;
        evicted.push_back(*slot_key);
    }
    for (auto const& gone : evicted)
        m_entries.erase(gone);
}

void ThumbMemoryCache::clear()
{
    std::lock_guard lock(m_mutex);
    m_entries.clear();
    m_total = 0;
}

uint64_t ThumbMemoryCache::total() const
{
    std::lock_guard lock(m_mutex);
    return m_total;
}

size_t ThumbMemoryCache::slot_count() const
{
    std::lock_guard lock(m_mutex);
    return m_entries.size();
}

size_t ThumbMemoryCache::slot_overhead(MediaKey const& key)
{
    // The map node (key, slot, hash and link), a bucket pointer, the path's heap block when it
    // does not fit the string's own buffer, and the shared block of the bytes' owner.
    size_t const node = sizeof(MediaKey) + sizeof(Slot) + sizeof(size_t) + sizeof(void*);
    size_t const path = key.path.size() > 15 ? key.path.size() + 1 : 0;
    size_t const owner = sizeof(std::vector<uint8_t>) + 2 * sizeof(long) + sizeof(void*);
    return node + sizeof(void*) + path + owner;
}

std::unique_ptr<ThumbCaches> new_thumb_caches(std::optional<std::string> folder, uint64_t max_total)
{
    auto caches = std::make_unique<ThumbCaches>();
    if (folder)
        caches->disk = std::make_shared<ThumbCache>(std::move(*folder), max_total);
    return caches;
}

ThumbCaches& thumb_caches()
{
    static ThumbCaches* caches = new_thumb_caches(thumbs_dir(), 268'435'456).release();
    return *caches;
}

void remember_failed_thumbnail(MediaKey const& key)
{
    auto& failed = failed_thumbnails();
    std::lock_guard lock(failed.mutex);
    FailedKey entry { key.path, key.file_size, key.modified };
    if (failed.keys.contains(entry))
        return;
    if (failed.keys.size() >= max_failed)
        failed.keys.clear();
    failed.keys.insert(std::move(entry));
}

bool is_failed_thumbnail(std::string_view path, uint64_t file_size, std::optional<FileTime> modified)
{
    auto& failed = failed_thumbnails();
    std::lock_guard lock(failed.mutex);
    return failed.keys.contains(FailedKey { std::string(path), file_size, modified });
}

void LoaderFailures::remember(MediaKey const& key)
{
    std::lock_guard lock(m_mutex);
    m_keys.insert(key);
}

bool LoaderFailures::contains(MediaKey const& key) const
{
    std::lock_guard lock(m_mutex);
    return m_keys.contains(key);
}

} // namespace vumo::core
