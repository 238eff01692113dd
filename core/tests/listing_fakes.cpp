#include "core/tests/listing_fakes.h"

#include "core/fs/local_paths.h"
#include "platform/thread.h"

#include <stdexcept>

namespace vumo::core::test {

namespace {

class PacedReader final : public EntryReader {
public:
    PacedReader(std::vector<Entry> entries, std::function<void(size_t)> const* on_entry)
        : m_entries(std::move(entries))
        , m_on_entry(on_entry)
    {
    }
    std::optional<IoResult<Entry>> next() override
    {
        if (m_next >= m_entries.size())
            return std::nullopt;
        if (*m_on_entry)
            (*m_on_entry)(m_next);
        return IoResult<Entry>(m_entries[m_next++]);
    }

private:
    std::vector<Entry> m_entries;
    std::function<void(size_t)> const* m_on_entry;
    size_t m_next = 0;
};

constexpr int32_t hresult(uint32_t code) { return static_cast<int32_t>(0x80070000u | code); }

} // namespace

IoResult<std::unique_ptr<EntryReader>> FakeFileSystem::read_dir(std::string_view path) const
{
    std::string const key(path);
    if (auto gate = gates.find(key); gate != gates.end())
        gate->second->wait();
    if (throw_on_read)
        throw std::runtime_error("fault inside the file system");
    if (auto folder = folders.find(key); folder != folders.end())
        return std::unique_ptr<EntryReader>(std::make_unique<PacedReader>(folder->second, &on_entry));
    if (files.contains(key))
        return IoError::from_os_code(hresult(267));
    return IoError::from_os_code(hresult(3));
}

IoResult<Entry> FakeFileSystem::stat(std::string_view path) const
{
    std::string const key(path);
    auto const name = last_component(path);
    if (folders.contains(key))
        return folder_entry(name);
    if (auto file = files.find(key); file != files.end())
        return file_entry(name, file->second.size());
    return IoError::from_os_code(2);
}

IoResult<Bytes> FakeFileSystem::read_file(std::string_view path, uint64_t limit) const
{
    auto const file = files.find(std::string(path));
    if (file == files.end())
        return IoError::from_os_code(2);
    if (file->second.size() > limit)
        return IoError::from_kind(IoErrorKind::Other, "too large");
    return Bytes(file->second.begin(), file->second.end());
}

IoResult<Bytes> FakeFileSystem::read_head(std::string_view path, uint64_t count) const
{
    auto bytes = read_file(path, UINT64_MAX);
    if (bytes && bytes->size() > count)
        bytes->resize(count);
    return bytes;
}

std::optional<std::string> FakeNetwork::to_unc_path(std::string_view path) const
{
    if (path.starts_with("\\\\?\\UNC\\") || (path.starts_with("\\\\") && !path.starts_with("\\\\?\\")))
        return std::string(path);
    for (auto const& [drive, remote] : drives) {
        if (path.starts_with(drive))
            return remote + std::string(path.substr(drive.size()));
    }
    return std::nullopt;
}

std::optional<ServerStatus> FakeNetwork::probe_server(std::string_view server) const
{
    if (probe_gate)
        probe_gate->wait();
    auto const found = servers.find(std::string(server));
    if (found == servers.end())
        return std::nullopt;
    return found->second;
}

Result<void> FakeNetwork::restore_connection(std::string_view) const
{
    if (restore_failure)
        return Error::from_hresult(*restore_failure, "WNetRestoreSingleConnectionW");
    return {};
}

Result<std::vector<NetworkShare>> FakeNetwork::list_shares(std::string_view server) const
{
    auto const found = shares.find(std::string(server));
    if (found == shares.end())
        return Error::from_hresult(hresult(53), "NetShareEnum");
    return found->second;
}

ListingCallback MessageLog::callback()
{
    return [this](ListingMessage message) {
        std::lock_guard lock(m_mutex);
        m_received.push_back({ std::move(message), current_thread_name() });
        m_arrived.notify_all();
    };
}

bool MessageLog::wait_until(std::function<bool(std::vector<Received> const&)> done, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    return m_arrived.wait_for(lock, timeout, [&] { return done(m_received); });
}

bool MessageLog::wait_for_final(uint64_t request_id, std::chrono::milliseconds timeout)
{
    return wait_until(
        [&](auto const& received) {
            return std::any_of(received.begin(), received.end(),
                [&](Received const& r) { return r.message.request_id() == request_id && is_final(r.message); });
        },
        timeout);
}

std::vector<MessageLog::Received> MessageLog::received() const
{
    std::lock_guard lock(m_mutex);
    return m_received;
}

bool is_final(ListingMessage const& message)
{
    if (auto const* listed = std::get_if<ListingMessage::FolderListed>(&message.value))
        return listed->complete;
    return std::holds_alternative<ListingMessage::Failed>(message.value)
        || std::holds_alternative<ListingMessage::IsFile>(message.value)
        || std::holds_alternative<ListingMessage::FolderShortcut>(message.value);
}

Entry file_entry(std::string_view name, uint64_t size, uint32_t attributes)
{
    return new_entry(name, EntryKind::file(), size, 0, attributes);
}

Entry folder_entry(std::string_view name, uint32_t attributes)
{
    return new_entry(name, EntryKind::folder(), 0, 0, attributes);
}

} // namespace vumo::core::test
