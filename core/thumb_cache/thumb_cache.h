#pragma once

// The disk store of encoded thumbnails (and of the small picture-size records) over the files of
// thumb_cache_format.h. One store per process, shared by every pane and worker, open from its
// first use to the end of the process. It takes the lock file, so a second running copy of the
// program finds the store not in use: its lookups miss and its stores fail, and its thumbnails
// live only in memory. The store never reports its failures to the user; it logs them under
// vumo_core::thumb_cache and goes on with what works.
//
// Space is kept under a budget by deleting whole segments, oldest first, after copying forward
// the records used since the next segment was made (up to half a segment). The index is saved
// every 1024 changes and after a trim; records stored after the last save are found again by
// scanning the segments' tails at the next open.
//
// Threads: any. Lookups take the state's read lock only to find the record and refresh its stamp,
// then read the file without a lock through a shared hold of the segment's file. Stores, eviction
// steps and clears take the write lock. The state lock and the save mutex are never held together.

#include "core/media/media_key.h"
#include "core/thumb_cache/cache_files.h"
#include "core/thumb_cache/thumb_cache_format.h"
#include "platform/error.h"
#include "platform/thread.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace vumo::core {

// The open file of a segment, opened on first use and shared by lookups that read it while a
// trim may drop the segment.
class SegmentFile {
public:
    explicit SegmentFile(std::string path, std::optional<CacheFile> file = std::nullopt)
        : m_path(std::move(path))
        , m_file(std::move(file))
    {
    }
    // Opens the file (for reading and writing, without creating it) when it is not open yet.
    CacheFile const* get_or_open();

private:
    std::mutex m_mutex;
    std::string m_path;
    std::optional<CacheFile> m_file;
};

struct ThumbSegment {
    std::shared_ptr<SegmentFile> file;
    uint64_t used = 0;
    uint64_t stamp = 0;
    uint32_t number = 0;
};

struct ThumbIndexEntry {
    // Refreshed by lookups under the read lock.
    mutable std::atomic<uint64_t> stamp;
    uint32_t segment = 0;
    uint32_t offset = 0;
    uint32_t length = 0;

    ThumbIndexEntry(uint64_t stamp, uint32_t segment, uint32_t offset, uint32_t length)
        : stamp(stamp)
        , segment(segment)
        , offset(offset)
        , length(length)
    {
    }
    ThumbIndexEntry(ThumbIndexEntry const& other)
        : ThumbIndexEntry(other.stamp.load(std::memory_order_relaxed), other.segment, other.offset, other.length)
    {
    }
    ThumbIndexEntry& operator=(ThumbIndexEntry const& other)
    {
        stamp.store(other.stamp.load(std::memory_order_relaxed), std::memory_order_relaxed);
        segment = other.segment;
        offset = other.offset;
        length = other.length;
        return *this;
    }
};

struct ThumbCacheState {
    std::vector<ThumbSegment> segments; // ascending numbers; the first is the oldest
    std::unordered_map<uint64_t, ThumbIndexEntry> entries;
    uint64_t dirty = 0; // changes since the last index save
    CacheFile lock_file; // holds the lock for as long as the state exists
    uint32_t next_number = 1;
};

class ThumbCache {
public:
    static constexpr uint64_t save_every = 1024;
    static constexpr int max_eviction_steps = 64;

    // Opens nothing: the first operation does.
    ThumbCache(std::string folder, uint64_t max_total);
    ThumbCache(ThumbCache const&) = delete;
    ThumbCache& operator=(ThumbCache const&) = delete;
    // Waits for the store's background threads.
    ~ThumbCache();

    std::string const& folder() const { return m_folder; }
    uint64_t max_total() const { return m_max_total; }
    uint64_t max_segment() const { return m_max_segment; }

    // Whether the open left the store in use (opening it first when needed).
    bool in_use();

    // The data stored under the key; every problem is a miss.
    std::optional<Bytes> get(MediaKey const& key);
    // Errors: "too big", "cache folder not in use", and I/O errors of the append; each is logged.
    Result<void> put(MediaKey const& key, std::span<uint8_t const> data);
    // Starts a trim pass on the thread "thumb-cache-trim" unless one is running.
    void start_trim();
    // The pass itself.
    void trim();
    // Empties the store and deletes the index and every segment file; the first error.
    Result<void> clear();
    // The sum of the segments' used sizes; 0 before the open.
    uint64_t size() const { return m_total.load(std::memory_order_relaxed); }

    // For tests: the next stamp the clock will hand out, and the number of changes since the last
    // index save.
    uint64_t clock() const { return m_clock.load(); }
    std::optional<uint64_t> dirty();
    // For tests: waits for the background threads started so far.
    void join_background_work();

private:
    void ensure_open();
    void open();
    Result<void> append_record(
        ThumbCacheState& state, uint64_t key_hash, std::span<uint8_t const> record, uint64_t stamp);
    Result<void> create_segment(ThumbCacheState& state);
    Bytes index_image(ThumbCacheState const& state) const;
    void save_index(Bytes const& image);
    void recompute_total(ThumbCacheState const& state);
    uint64_t take_stamp() { return m_clock.fetch_add(1); }
    std::string segment_path(uint32_t number) const;

    std::string const m_folder;
    uint64_t const m_max_total;
    uint64_t const m_max_segment;

    std::shared_mutex m_state_lock;
    std::optional<ThumbCacheState> m_state;
    std::atomic<uint64_t> m_total { 0 };
    std::atomic<uint64_t> m_clock { 0 };
    std::atomic<uint64_t> m_generation { 0 };
    std::atomic<bool> m_trimming { false };
    std::once_flag m_opened;
    std::mutex m_save_mutex;

    std::mutex m_threads_mutex;
    std::optional<Thread> m_old_layout_thread;
    std::optional<Thread> m_trim_thread;
};

// The insertion rule of the open and the tail scan: of two records of one key, the one written
// later (higher segment, then higher offset) wins.
void insert_newer_entry(
    std::unordered_map<uint64_t, ThumbIndexEntry>& entries, uint64_t key_hash, ThumbIndexEntry entry);

} // namespace vumo::core
