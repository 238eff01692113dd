#pragma once

// Stand-ins for the listing service's tests: an in-memory file system whose folders can be held
// shut or made to throw, a network with fixed answers, and a collector of listing messages.

#include "core/fs/file_system.h"
#include "core/model/entry.h"
#include "core/service/listing.h"
#include "core/tests/file_system_stub.h"
#include "platform/network_access.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace vumo::core::test {

// Opens held until released: for requests that must still be waiting on the folder.
class Gate {
public:
    void wait()
    {
        std::unique_lock lock(m_mutex);
        ++m_waiting;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_open; });
    }
    void wait_for_waiters(int count)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_waiting >= count; });
    }
    void open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_waiting = 0;
    bool m_open = false;
};

class FakeFileSystem final : public vumo::test::FileSystemStub {
public:
    std::map<std::string, std::vector<Entry>> folders;
    std::map<std::string, std::string> files;
    // Folders whose opening waits for the gate.
    std::map<std::string, std::shared_ptr<Gate>> gates;
    // Called for every entry a reader yields (after it is made): to pace or to watch reads.
    std::function<void(size_t index)> on_entry;
    bool throw_on_read = false;

    IoResult<std::unique_ptr<EntryReader>> read_dir(std::string_view path) const override;
    IoResult<Entry> stat(std::string_view path) const override;
    IoResult<Bytes> read_file(std::string_view path, uint64_t limit) const override;
    IoResult<Bytes> read_head(std::string_view path, uint64_t count) const override;
};

class FakeNetwork final : public NetworkAccess {
public:
    // Drive prefixes ("N:") mapped to their remote names ("\\server\share").
    std::map<std::string, std::string> drives;
    std::map<std::string, ServerStatus> servers;
    std::map<std::string, std::vector<NetworkShare>> shares;
    std::optional<int32_t> restore_failure; // the HRESULT restore_connection fails with
    std::shared_ptr<Gate> probe_gate; // when set, probes answer only after it opens

    std::optional<std::string> to_unc_path(std::string_view path) const override;
    std::optional<ServerStatus> probe_server(std::string_view server) const override;
    Result<void> restore_connection(std::string_view path) const override;
    Result<std::vector<NetworkShare>> list_shares(std::string_view server) const override;
};

// Every message a loader hands its callback, with the name of the thread it came on.
class MessageLog {
public:
    struct Received {
        ListingMessage message;
        std::string thread;
    };

    ListingCallback callback();
    // Waits until `done` holds for what arrived so far; false after the time-out.
    bool wait_until(std::function<bool(std::vector<Received> const&)> done,
        std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // Waits for a final message (complete listing, failure, file, shortcut) of the request.
    bool wait_for_final(uint64_t request_id, std::chrono::milliseconds timeout = std::chrono::seconds(20));
    std::vector<Received> received() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::vector<Received> m_received;
};

bool is_final(ListingMessage const& message);

Entry file_entry(std::string_view name, uint64_t size = 0, uint32_t attributes = 0x20);
Entry folder_entry(std::string_view name, uint32_t attributes = 0x10);

} // namespace vumo::core::test
