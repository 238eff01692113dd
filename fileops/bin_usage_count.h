#pragma once

// The count of what each recycle bin folder holds, kept current while the program runs. The
// first request for a folder starts a counting thread ("bin-usage") for it: the thread loads the
// folder's cache file, lists the folder, reads the head of each record file that the cache did
// not already know, and then watches the folder and examines each record the watch reports
// changed. Callers read the total once the first count is done. A folder that cannot be watched
// or listed is Unavailable: its users leave it to Windows.

#include "core/fs/file_system.h"
#include "fileops/bin_usage.h"
#include "platform/thread.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vumo::fileops {

enum class BinUsageStatus : uint8_t {
    Unavailable = 0,
    Ready = 1,
    Counting = 2,
};

// One bin folder's count, shared by its registry, its counting thread and its readers. Every
// field but `folder` is guarded by `mutex`.
struct BinUsage {
    explicit BinUsage(std::string bin_folder)
        : folder(std::move(bin_folder))
    {
    }

    std::string const folder;
    std::mutex mutex;
    BinUsageTable table;
    std::set<std::string> pending; // record names the watch reported, not yet examined
    uint64_t generation = 0; // full counts begun
    BinUsageStatus status = BinUsageStatus::Counting;
    bool rescan = false; // the watch lost events
    bool stop = false; // given up: the counting thread ends
    std::condition_variable work; // wakes the counting thread
    std::condition_variable status_changed; // wakes readers waiting for the first count
};

struct BinUsageReading {
    BinUsageStatus status = BinUsageStatus::Unavailable;
    uint64_t total = 0; // to be relied on only when Ready
};

// Waits while the folder is being counted for the first time.
BinUsageReading read_bin_usage(BinUsage& usage);

// One full count: lists the folder, reads the head of every record file whose time or size the
// table does not already know, and drops the entries of records no longer there. Gives the
// number of record files read. A folder that cannot be listed makes the count Unavailable and
// leaves the entries as they were.
size_t scan_bin_folder(BinUsage& usage, core::FileSystem const& files);

// Examines one record the watch reported: gone, no longer a file or too short removes its entry;
// a changed one is read again; any other failure leaves the entry as it was.
void update_bin_usage_entry(BinUsage& usage, core::FileSystem const& files, std::string const& name);

// The counts of every bin folder the process asked about: one record and one counting thread per
// folder (folders compared as paths).
class BinUsageRegistry {
public:
    // `cache_folder`: where the cache files live; none keeps no cache.
    BinUsageRegistry(std::optional<std::string> cache_folder, core::SharedFileSystem files);
    // Gives up every record and joins the counting threads.
    ~BinUsageRegistry();
    BinUsageRegistry(BinUsageRegistry const&) = delete;
    BinUsageRegistry& operator=(BinUsageRegistry const&) = delete;

    // The process's registry: the cache in the local data folder's "bin-usage", the local files.
    // It lives until the process ends.
    static BinUsageRegistry& instance();

    // The record of the folder, made and counted on first request.
    std::shared_ptr<BinUsage> usage_for(std::string_view folder);
    // Gives the record up so that the next request counts the folder afresh: its thread ends and
    // whoever waits on it sees Unavailable.
    void give_up(std::shared_ptr<BinUsage> const& usage);

    std::optional<std::string> cache_file_of(std::string_view folder) const;

private:
    std::optional<std::string> m_cache_folder;
    core::SharedFileSystem m_files;
    std::mutex m_mutex;
    std::vector<std::shared_ptr<BinUsage>> m_records;
    std::vector<Thread> m_threads;
};

// The counting thread's work for one record, until it is given up.
void count_bin_usage(std::shared_ptr<BinUsage> const& usage, core::SharedFileSystem const& files,
    std::optional<std::string> const& cache_file);

// Writes a cache file whole: a sibling ".tmp" written and flushed, then renamed over it. Logs a
// failure; never fails.
void save_bin_usage_cache(std::string const& cache_file, std::string const& bytes);

} // namespace vumo::fileops
