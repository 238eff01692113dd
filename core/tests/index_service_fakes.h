#pragma once

// Fakes for the index service tests: a clock whose short sleeps pass at once, a daemon client
// that records follows and hands out errors on request, and a file system of folders and items
// held in memory.

#include "core/index_service/service.h"
#include "core/model/entry.h"
#include "core/tests/file_system_stub.h"
#include "platform/thread.h"

#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vumo::test {

// Sleeps advance the clock and return at once, except the start thread's upkeep waits, which
// really wait until the service stops.
class FakeServiceClock final : public core::index_service::ServiceClock {
public:
    std::chrono::steady_clock::time_point now() override
    {
        std::lock_guard lock(m_mutex);
        return m_now;
    }
    std::chrono::system_clock::time_point system_now() override
    {
        std::lock_guard lock(m_mutex);
        return m_system_now;
    }
    bool sleep_for(std::chrono::steady_clock::duration wait, core::index_service::StopWait& stop) override
    {
        if (current_thread_name() == "index-start")
            return stop.sleep_for(wait);
        std::lock_guard lock(m_mutex);
        m_sleeps.push_back(wait);
        m_now += wait;
        m_system_now += std::chrono::duration_cast<std::chrono::system_clock::duration>(wait);
        return true;
    }

    void advance(std::chrono::steady_clock::duration by)
    {
        std::lock_guard lock(m_mutex);
        m_now += by;
        m_system_now += std::chrono::duration_cast<std::chrono::system_clock::duration>(by);
    }
    void set_system_now(std::chrono::system_clock::time_point now)
    {
        std::lock_guard lock(m_mutex);
        m_system_now = now;
    }
    // The short sleeps taken, other than the update loop's 300 ms passes.
    std::vector<std::chrono::steady_clock::duration> waits() const
    {
        std::lock_guard lock(m_mutex);
        std::vector<std::chrono::steady_clock::duration> waits;
        for (auto wait : m_sleeps)
            if (wait != std::chrono::milliseconds(300))
                waits.push_back(wait);
        return waits;
    }

private:
    mutable std::mutex m_mutex;
    std::chrono::steady_clock::time_point m_now { std::chrono::hours(1000) };
    std::chrono::system_clock::time_point m_system_now { std::chrono::seconds(1'700'000'000) };
    std::vector<std::chrono::steady_clock::duration> m_sleeps;
};

struct FollowCall {
    std::string root;
    core::index::Cursor cursor;
};

class FakeIndexClient final : public core::index_service::IndexClient {
public:
    std::vector<std::string> volume_roots;
    // Answers of the next follow calls, oldest first; success once they run out.
    std::deque<Error> follow_failures;
    // Delivered from inside the next successful follow call, before it returns, as a daemon
    // thread may do.
    std::optional<core::index_service::FollowEvent> event_during_follow;

    std::vector<std::string> volumes() override { return volume_roots; }

    Result<core::index_service::FollowHandle> follow(
        std::string const& root, core::index::Cursor cursor, core::index_service::FollowCallback callback) override
    {
        std::lock_guard lock(m_mutex);
        m_follows.push_back({ root, cursor });
        if (!follow_failures.empty()) {
            auto error = follow_failures.front();
            follow_failures.pop_front();
            return std::unexpected(error);
        }
        m_callbacks.push_back(callback);
        if (auto event = std::exchange(event_during_follow, std::nullopt))
            callback(std::move(*event));
        return core::index_service::FollowHandle(std::make_shared<int>(0));
    }

    IoResult<void> list(std::string const& volume, core::index::ListingBatchStep const& step) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_listed.push_back(volume);
        }
        step(listing);
        return {};
    }

    std::vector<core::index::Listed> listing;

    std::vector<FollowCall> follows() const
    {
        std::lock_guard lock(m_mutex);
        return m_follows;
    }
    std::vector<std::string> listed() const
    {
        std::lock_guard lock(m_mutex);
        return m_listed;
    }
    core::index_service::FollowCallback callback(size_t i) const
    {
        std::lock_guard lock(m_mutex);
        return m_callbacks.at(i);
    }

private:
    mutable std::mutex m_mutex;
    std::vector<FollowCall> m_follows;
    std::vector<core::index_service::FollowCallback> m_callbacks;
    std::vector<std::string> m_listed;
};

// Folders that list their items, and the facts of single items; anything else is not found.
class ServiceFiles final : public FileSystemStub {
public:
    void add_folder(std::string path, std::vector<Entry> items)
    {
        std::lock_guard lock(m_mutex);
        m_folders[std::move(path)] = std::move(items);
    }
    void add_item(std::string path, IoResult<Entry> facts)
    {
        std::lock_guard lock(m_mutex);
        m_items.insert_or_assign(std::move(path), std::move(facts));
    }

    IoResult<std::unique_ptr<EntryReader>> read_dir(std::string_view path) const override
    {
        std::lock_guard lock(m_mutex);
        ++m_listings;
        auto const found = m_folders.find(std::string(path));
        if (found == m_folders.end())
            return std::unexpected(IoError::from_os_code(3));
        return entry_reader_over(found->second);
    }
    IoResult<Entry> stat(std::string_view path) const override
    {
        std::lock_guard lock(m_mutex);
        m_stats.emplace_back(path);
        auto const found = m_items.find(std::string(path));
        if (found == m_items.end())
            return std::unexpected(IoError::from_os_code(2));
        return found->second;
    }

    int listings() const
    {
        std::lock_guard lock(m_mutex);
        return m_listings;
    }
    std::vector<std::string> stats() const
    {
        std::lock_guard lock(m_mutex);
        return m_stats;
    }

private:
    mutable std::mutex m_mutex;
    std::map<std::string, std::vector<Entry>> m_folders;
    std::map<std::string, IoResult<Entry>> m_items;
    mutable int m_listings = 0;
    mutable std::vector<std::string> m_stats;
};

inline Entry file_entry(std::string_view name, uint64_t size = 1)
{
    return new_entry(name, EntryKind::file(), size, std::nullopt, 0x20);
}
inline Entry folder_entry(std::string_view name) { return new_entry(name, EntryKind::folder(), 0, std::nullopt, 0x10); }

} // namespace vumo::test
