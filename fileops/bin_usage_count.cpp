#include "fileops/bin_usage_count.h"

#include "core/fs/local_paths.h"
#include "core/fs/windows_file_system.h"
#include "core/model/entry.h"
#include "core/watch/change_records.h"
#include "fileops/path_join.h"
#include "platform/data_folders.h"
#include "platform/log.h"
#include "platform/utf.h"
#include "platform/windows/hotkey.h"

#include <algorithm>
#include <utility>

namespace vumo::fileops {

namespace {

constexpr char const* log_target = "vumo_fileops::bin_usage";
// A full count that read fewer records than this leaves the cache file as it was.
constexpr size_t reads_worth_saving = 64;
// A cache file of a bin of a million records stays well below this.
constexpr uint64_t largest_cache_file = 256 * 1024 * 1024;

bool is_record_name(std::string_view name) { return name.size() >= 2 && name.starts_with("$I"); }

void set_status(BinUsage& usage, BinUsageStatus status)
{
    usage.status = status;
    usage.status_changed.notify_all();
}

struct ListedRecord {
    std::string name;
    uint64_t mtime_ns = unknown_record_time;
    uint64_t size = 0;
};

} // namespace

BinUsageReading read_bin_usage(BinUsage& usage)
{
    std::unique_lock lock(usage.mutex);
    usage.status_changed.wait(lock, [&] { return usage.status != BinUsageStatus::Counting; });
    return { usage.status, usage.table.total };
}

size_t scan_bin_folder(BinUsage& usage, core::FileSystem const& files)
{
    uint64_t generation = 0;
    {
        std::lock_guard lock(usage.mutex);
        generation = ++usage.generation;
        usage.rescan = false;
    }
    auto fail = [&](core::IoError const& error) -> size_t {
        VUMO_LOG_INFO(log_target, "recycle bin {}: can't be listed: {}", usage.folder, error.to_string());
        std::lock_guard lock(usage.mutex);
        set_status(usage, BinUsageStatus::Unavailable);
        return 0;
    };
    auto reader = files.read_dir(usage.folder);
    if (!reader)
        return fail(reader.error());
    std::vector<ListedRecord> listed;
    while (auto next = (*reader)->next()) {
        if (!*next)
            return fail(next->error());
        core::Entry const& entry = **next;
        std::string_view const name = entry.name;
        if (entry.kind.is_file() && is_record_name(name))
            listed.push_back({ std::string(name), record_time_ns(entry.modified), entry.size });
    }

    {
        std::lock_guard lock(usage.mutex);
        std::erase_if(listed, [&](ListedRecord const& record) {
            auto const found = usage.table.entries.find(record.name);
            if (found == usage.table.entries.end() || !found->second.same_file(record.mtime_ns, record.size))
                return false;
            found->second.generation = generation;
            return true;
        });
    }
    for (auto const& record : listed) {
        {
            std::lock_guard lock(usage.mutex);
            if (usage.stop)
                return listed.size();
        }
        auto const head = files.read_head(path_join(usage.folder, record.name), record_head_size);
        if (!head)
            continue;
        if (auto const entry = bin_usage_entry_of(*head, record.mtime_ns, record.size, generation)) {
            std::lock_guard lock(usage.mutex);
            insert_bin_usage_entry(usage.table, record.name, *entry);
        }
    }

    std::lock_guard lock(usage.mutex);
    std::vector<std::string> stale;
    for (auto const& [name, entry] : usage.table.entries)
        if (entry.generation < generation)
            stale.push_back(name);
    for (auto const& name : stale)
        remove_bin_usage_entry(usage.table, name);
    set_status(usage, BinUsageStatus::Ready);
    return listed.size();
}

void update_bin_usage_entry(BinUsage& usage, core::FileSystem const& files, std::string const& name)
{
    std::string const path = path_join(usage.folder, name);
    auto const facts = files.stat(path);
    if (!facts) {
        if (facts.error().kind() == core::IoErrorKind::NotFound) {
            std::lock_guard lock(usage.mutex);
            remove_bin_usage_entry(usage.table, name);
        }
        return;
    }
    if (!facts->kind.is_file()) {
        std::lock_guard lock(usage.mutex);
        remove_bin_usage_entry(usage.table, name);
        return;
    }
    uint64_t const mtime_ns = record_time_ns(facts->modified);
    uint64_t generation = 0;
    {
        std::lock_guard lock(usage.mutex);
        auto const found = usage.table.entries.find(name);
        if (found != usage.table.entries.end() && found->second.same_file(mtime_ns, facts->size))
            return;
        generation = usage.generation;
    }
    auto const head = files.read_head(path, record_head_size);
    std::optional<BinUsageEntry> entry;
    if (head)
        entry = bin_usage_entry_of(*head, mtime_ns, facts->size, generation);
    std::lock_guard lock(usage.mutex);
    if (entry)
        insert_bin_usage_entry(usage.table, name, *entry);
    else
        remove_bin_usage_entry(usage.table, name);
}

void count_bin_usage(std::shared_ptr<BinUsage> const& usage, core::SharedFileSystem const& files,
    std::optional<std::string> const& cache_file)
{
    lower_thread_priority();
    std::weak_ptr<BinUsage> const watched = usage;
    auto watch = files->watch_dir(usage->folder, [watched](core::WatchReport report) {
        auto const usage = watched.lock();
        if (!usage)
            return;
        std::lock_guard lock(usage->mutex);
        if (report.is_overflow()) {
            usage->rescan = true;
        } else if (auto const* paths = report.paths()) {
            for (auto const& path : *paths) {
                auto const name = core::last_component(path);
                if (is_valid_utf8(name) && is_record_name(name))
                    usage->pending.emplace(name);
            }
        }
        if (usage->rescan || !usage->pending.empty())
            usage->work.notify_one();
    });
    if (!watch) {
        VUMO_LOG_INFO(log_target, "recycle bin {}: not watched ({}); deletes there go through Windows", usage->folder,
            watch.error().to_string());
        std::lock_guard lock(usage->mutex);
        set_status(*usage, BinUsageStatus::Unavailable);
        return;
    }

    if (cache_file) {
        if (auto const bytes = files->read_file(*cache_file, largest_cache_file)) {
            if (auto const entries = read_bin_usage_cache(*bytes, usage->folder)) {
                std::lock_guard lock(usage->mutex);
                for (auto const& [name, entry] : *entries)
                    insert_bin_usage_entry(usage->table, name, entry);
            } else {
                VUMO_LOG_INFO(log_target, "recycle bin cache {} unreadable, ignored", *cache_file);
            }
        }
    }
    auto save = [&] {
        std::string bytes;
        {
            std::lock_guard lock(usage->mutex);
            bytes = bin_usage_cache_bytes(usage->folder, usage->table);
        }
        save_bin_usage_cache(*cache_file, bytes);
    };
    if (scan_bin_folder(*usage, *files) >= reads_worth_saving && cache_file)
        save();

    for (;;) {
        std::set<std::string> names;
        bool rescan = false;
        {
            std::unique_lock lock(usage->mutex);
            usage->work.wait(lock, [&] { return usage->stop || usage->rescan || !usage->pending.empty(); });
            if (usage->stop)
                return;
            rescan = std::exchange(usage->rescan, false);
            names.swap(usage->pending);
        }
        if (rescan) {
            if (scan_bin_folder(*usage, *files) >= reads_worth_saving && cache_file)
                save();
            continue;
        }
        for (auto const& name : names)
            update_bin_usage_entry(*usage, *files, name);
    }
}

BinUsageRegistry::BinUsageRegistry(std::optional<std::string> cache_folder, core::SharedFileSystem files)
    : m_cache_folder(std::move(cache_folder))
    , m_files(std::move(files))
{
}

BinUsageRegistry::~BinUsageRegistry()
{
    std::vector<std::shared_ptr<BinUsage>> records;
    std::vector<Thread> threads;
    {
        std::lock_guard lock(m_mutex);
        records.swap(m_records);
        threads.swap(m_threads);
    }
    for (auto const& usage : records)
        give_up(usage);
    for (auto& thread : threads)
        thread.join();
}

BinUsageRegistry& BinUsageRegistry::instance()
{
    // Never destroyed: its counting threads serve until the process ends, which must not wait for
    // them.
    static auto* const registry = new BinUsageRegistry(
        [] {
            auto const local = local_data_dir();
            return local ? std::optional(path_join(*local, "bin-usage")) : std::nullopt;
        }(),
        core::local_file_system());
    return *registry;
}

std::optional<std::string> BinUsageRegistry::cache_file_of(std::string_view folder) const
{
    auto const name = bin_usage_cache_name(folder);
    if (!m_cache_folder || !name)
        return std::nullopt;
    return path_join(*m_cache_folder, *name);
}

std::shared_ptr<BinUsage> BinUsageRegistry::usage_for(std::string_view folder)
{
    std::shared_ptr<BinUsage> usage;
    {
        std::lock_guard lock(m_mutex);
        auto const found = std::find_if(m_records.begin(), m_records.end(),
            [&](std::shared_ptr<BinUsage> const& record) { return same_bin_path(record->folder, folder); });
        if (found != m_records.end())
            return *found;
        usage = std::make_shared<BinUsage>(std::string(folder));
        m_records.push_back(usage);
        // Threads of records given up end on their own; they are joined here once finished.
        for (auto& thread : m_threads)
            if (thread.finished())
                thread.join();
        std::erase_if(m_threads, [](Thread const& thread) { return !thread.joinable(); });
    }
    auto thread = Thread::spawn("bin-usage", [usage, files = m_files, cache = cache_file_of(folder)](std::stop_token) {
        count_bin_usage(usage, files, cache);
    });
    if (!thread) {
        VUMO_LOG_WARN(log_target, "recycle bin {}: not summed: {}", usage->folder, thread.error().to_string());
        std::lock_guard lock(usage->mutex);
        set_status(*usage, BinUsageStatus::Unavailable);
        return usage;
    }
    std::lock_guard lock(m_mutex);
    m_threads.push_back(std::move(*thread));
    return usage;
}

void BinUsageRegistry::give_up(std::shared_ptr<BinUsage> const& usage)
{
    {
        std::lock_guard lock(m_mutex);
        std::erase(m_records, usage);
    }
    std::lock_guard lock(usage->mutex);
    usage->stop = true;
    if (usage->status == BinUsageStatus::Counting)
        set_status(*usage, BinUsageStatus::Unavailable);
    usage->work.notify_all();
}

} // namespace vumo::fileops
