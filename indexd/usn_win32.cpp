#include "indexd/changes.h"
#include "indexd/cli.h"
#include "indexd/client_session.h"
#include "indexd/usn.h"
#include "platform/handle.h"
#include "platform/log.h"
#include "platform/os_error.h"
#include "platform/utf.h"

#include <windows.h>

#include <winioctl.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <variant>

namespace vumo::indexd {

namespace {

constexpr std::string_view server_target = "vumo_indexd::server";
constexpr std::string_view usn_target = "vumo_indexd::usn";
constexpr std::chrono::milliseconds poll_interval { 300 };
constexpr std::chrono::seconds keep_alive { 10 };
constexpr std::chrono::milliseconds shortest_wait { 50 };
constexpr int tolerated_misfires = 3;
constexpr DWORD query_answer_bytes = 80;
constexpr size_t max_resolved_units = 32'768;

// The read request of the journal's version 2 and 3 records, declared here because the
// toolchain's headers lack it.
struct ReadJournalRequest {
    int64_t start_usn;
    uint32_t reason_mask;
    uint32_t return_only_on_close;
    uint64_t timeout;
    uint64_t bytes_to_wait_for;
    uint64_t journal_id;
    uint16_t min_major_version;
    uint16_t max_major_version;
};
static_assert(sizeof(ReadJournalRequest) == 48);

ReadJournalRequest read_request(uint64_t journal, int64_t from, uint64_t wait_for)
{
    return ReadJournalRequest { from, 0xFFFF'FFFF, 0, 0, wait_for, journal, 2, 3 };
}

struct JournalLost { };
using BatchOutcome = std::variant<JournalRead, JournalLost, DWORD>;

BatchOutcome read_journal_batch(HANDLE volume, uint64_t journal, int64_t current, std::vector<std::byte>& buffer)
{
    ReadJournalRequest request = read_request(journal, current, 0);
    DWORD returned = 0;
    if (!DeviceIoControl(volume, FSCTL_READ_USN_JOURNAL, &request, sizeof(request), buffer.data(),
            static_cast<DWORD>(buffer.size()), &returned, nullptr)) {
        DWORD const error = GetLastError();
        if (error == ERROR_JOURNAL_DELETE_IN_PROGRESS || error == ERROR_JOURNAL_NOT_ACTIVE
            || error == ERROR_JOURNAL_ENTRY_DELETED)
            return JournalLost {};
        return error;
    }
    // A length past the buffer cannot be trusted: it counts as nothing read.
    auto batch = parse_journal_batch(
        returned > buffer.size() ? std::span<std::byte const>() : std::span(buffer).first(returned));
    if (!batch)
        return JournalLost {};
    return std::move(*batch);
}

std::optional<std::string> resolve_file_id(HANDLE volume, FileId const& id)
{
    FILE_ID_DESCRIPTOR descriptor {};
    descriptor.dwSize = sizeof(descriptor);
    if (id.high == 0) {
        descriptor.Type = FileIdType;
        descriptor.FileId.QuadPart = static_cast<LONGLONG>(id.low);
    } else {
        descriptor.Type = ExtendedFileIdType;
        std::memcpy(descriptor.ExtendedFileId.Identifier, &id.low, 8);
        std::memcpy(descriptor.ExtendedFileId.Identifier + 8, &id.high, 8);
    }
    UniqueFile const file(OpenFileById(volume, &descriptor, FILE_READ_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, FILE_FLAG_BACKUP_SEMANTICS));
    if (!file)
        return std::nullopt;
    std::wstring buffer(1'024, L'\0');
    DWORD length = GetFinalPathNameByHandleW(
        file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length >= buffer.size() && length <= max_resolved_units) {
        buffer.resize(length);
        length = GetFinalPathNameByHandleW(
            file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    }
    if (length == 0 || length >= buffer.size())
        return std::nullopt;
    std::wstring_view const path(buffer.data(), length);
    // Only a drive path; a UNC or volume-GUID form cannot be matched with the client's paths.
    if (path.size() < 7 || !path.starts_with(L"\\\\?\\") || path[5] != L':' || path[6] != L'\\'
        || !((path[4] >= L'A' && path[4] <= L'Z') || (path[4] >= L'a' && path[4] <= L'z')))
        return std::nullopt;
    return to_wtf8(path.substr(4));
}

enum class WaitOutcome : uint8_t { Data, Quiet, Failed };

// Overlapped reads that return once the journal has a new record, so that an idle follower
// sleeps in the system instead of polling. Any trouble with them and the follower polls.
class WaitingReads {
public:
    WaitingReads(std::string const& volume, HANDLE stop_event)
        : m_volume(volume)
        , m_stop(stop_event)
    {
        if (!stop_event)
            return;
        std::wstring const device = L"\\\\.\\" + std::wstring(1, static_cast<wchar_t>(volume[0] & ~0x20)) + L":";
        m_handle.reset(CreateFileW(device.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr));
        DWORD error = m_handle ? ERROR_SUCCESS : GetLastError();
        if (m_handle) {
            m_event.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
            if (!m_event)
                error = GetLastError();
        }
        if (error != ERROR_SUCCESS) {
            VUMO_LOG_INFO(server_target, "{}: no waiting reads, polling: {}", volume, windows_error_text(error));
            give_up();
        }
    }

    bool in_use() const { return m_handle && m_event; }

    // One wait for new records, at most until the keep-alive is due.
    void wait(uint64_t journal, int64_t current, std::chrono::steady_clock::time_point last_sent)
    {
        auto const rest = keep_alive - (std::chrono::steady_clock::now() - last_sent);
        auto const timeout
            = rest > shortest_wait ? std::chrono::duration_cast<std::chrono::milliseconds>(rest) : shortest_wait;
        DWORD error = ERROR_SUCCESS;
        WaitOutcome const outcome
            = attempt(journal, current, static_cast<DWORD>(std::min<int64_t>(timeout.count(), 4'294'967'294)), error);
        if (outcome == WaitOutcome::Quiet) {
            m_misfires = 0;
        } else if (outcome == WaitOutcome::Data) {
            if (++m_misfires > tolerated_misfires) {
                VUMO_LOG_INFO(server_target, "{}: waiting reads return early, polling", m_volume);
                give_up();
            }
        } else {
            std::this_thread::sleep_for(poll_interval);
            if (++m_misfires > tolerated_misfires) {
                VUMO_LOG_INFO(
                    server_target, "{}: waiting reads keep failing, polling: {}", m_volume, windows_error_text(error));
                give_up();
            }
        }
    }
    void new_records() { m_misfires = 0; }

private:
    WaitOutcome attempt(uint64_t journal, int64_t current, DWORD timeout_ms, DWORD& error)
    {
        if (m_cancel_failed) {
            error = ERROR_BUSY;
            return WaitOutcome::Failed;
        }
        auto read = std::make_unique<PendingRead>();
        read->request = read_request(journal, current, 1);
        read->buffer.resize(journal_read_bytes);
        read->overlapped.hEvent = m_event.get();
        if (!ResetEvent(m_event.get())) {
            error = GetLastError();
            return WaitOutcome::Failed;
        }
        if (DeviceIoControl(m_handle.get(), FSCTL_READ_USN_JOURNAL, &read->request, sizeof(read->request),
                read->buffer.data(), static_cast<DWORD>(read->buffer.size()), nullptr, &read->overlapped))
            return WaitOutcome::Data;
        if (GetLastError() != ERROR_IO_PENDING) {
            error = GetLastError();
            return WaitOutcome::Failed;
        }
        HANDLE const events[] = { m_event.get(), m_stop };
        DWORD moved = 0;
        if (WaitForMultipleObjects(2, events, FALSE, timeout_ms) == WAIT_OBJECT_0) {
            if (GetOverlappedResult(m_handle.get(), &read->overlapped, &moved, FALSE)
                || GetLastError() == ERROR_INVALID_USER_BUFFER)
                return WaitOutcome::Data;
            error = GetLastError();
            return WaitOutcome::Failed;
        }
        if (!CancelIoEx(m_handle.get(), &read->overlapped)) {
            DWORD const cancel_error = GetLastError();
            if (cancel_error != ERROR_NOT_FOUND
                && !GetOverlappedResult(m_handle.get(), &read->overlapped, &moved, FALSE)
                && GetLastError() == ERROR_IO_INCOMPLETE) {
                VUMO_LOG_WARN(usn_target, "could not cancel a waiting journal read, leaving it running: {}",
                    windows_error_text(cancel_error));
                // The read still owns its request, buffer and overlapped record: they must
                // outlive it, so they stay until the handle is closed.
                m_abandoned.push_back(std::move(read));
                m_cancel_failed = true;
                error = cancel_error;
                return WaitOutcome::Failed;
            }
        }
        GetOverlappedResult(m_handle.get(), &read->overlapped, &moved, TRUE);
        return WaitOutcome::Quiet;
    }

    void give_up()
    {
        m_event.reset();
        m_handle.reset();
    }

    struct PendingRead {
        ReadJournalRequest request {};
        std::vector<std::byte> buffer;
        OVERLAPPED overlapped {};
    };

    std::string m_volume;
    HANDLE m_stop;
    // Before the handle, so that it goes after it: closing the handle ends abandoned reads.
    std::vector<std::unique_ptr<PendingRead>> m_abandoned;
    UniqueFile m_handle;
    UniqueEvent m_event;
    int m_misfires = 0;
    bool m_cancel_failed = false;
};

class VolumeJournal final : public ProbeJournal {
public:
    VolumeJournal(UniqueFile volume, uint64_t journal)
        : m_volume(std::move(volume))
        , m_journal(journal)
        , m_buffer(journal_read_bytes)
        , m_resolve([handle = m_volume.get()](FileId const& id) { return resolve_file_id(handle, id); })
    {
    }
    std::expected<JournalBatch, std::string> read(int64_t usn) override
    {
        auto outcome = read_journal_batch(m_volume.get(), m_journal, usn, m_buffer);
        if (std::holds_alternative<JournalLost>(outcome))
            return std::unexpected(std::string("Lost"));
        if (auto const* error = std::get_if<DWORD>(&outcome))
            return std::unexpected("Io(" + os_error_from_win32(*error).debug_string() + ")");
        auto const& read = std::get<JournalRead>(outcome);
        JournalBatch batch;
        batch.records = read.records.size();
        batch.next_usn = read.next;
        batch.changes = changes_from_records(read.records, m_cache, m_resolve, ClientScope {});
        return batch;
    }

private:
    UniqueFile m_volume;
    uint64_t m_journal;
    std::vector<std::byte> m_buffer;
    ParentPathCache m_cache;
    ResolveFileId m_resolve;
};

} // namespace

std::unique_ptr<ProbeJournal> open_probe_journal(std::string_view volume, JournalData const& journal)
{
    auto handle = open_volume(volume, 0);
    if (!handle)
        return nullptr;
    return std::make_unique<VolumeJournal>(std::move(*handle), journal.journal_id);
}

Result<void> follow_usn_journal(
    IndexdServer& server, ByteStream& writer, std::string const& volume, Cursor cursor, ClientScope const& scope)
{
    auto const lost = [&] { return write_index_reply(writer, reply::Lost {}); };
    auto handle = open_volume(volume, 0);
    if (!handle)
        return lost();
    unsigned char answer[query_answer_bytes] = {};
    DWORD returned = 0;
    if (!DeviceIoControl(handle->get(), FSCTL_QUERY_USN_JOURNAL, nullptr, 0, answer, sizeof(answer), &returned, nullptr)
        || returned < 24)
        return lost();
    auto const field = [&](size_t offset, auto value) {
        std::memcpy(&value, answer + offset, sizeof(value));
        return value;
    };
    if (returned >= 57 && (field(58, uint16_t {}) < 2 || field(56, uint16_t {}) > 3))
        return lost();
    auto const journal = field(0, uint64_t {});
    auto const first = field(8, int64_t {});
    auto const next = field(16, int64_t {});
    if (cursor.journal != journal || cursor.usn < first || cursor.usn > next)
        return lost();

    auto last_sent = std::chrono::steady_clock::now();
    std::vector<std::byte> buffer(journal_read_bytes);
    ParentPathCache cache;
    ResolveFileId const resolve
        = [volume_handle = handle->get()](FileId const& id) { return resolve_file_id(volume_handle, id); };
    int64_t current = cursor.usn;
    bool caught_up_sent = false;
    WaitingReads waiting(volume, static_cast<HANDLE>(server.stop_event()));

    for (;;) {
        if (server.stopping())
            return {};
        auto outcome = read_journal_batch(handle->get(), journal, current, buffer);
        if (std::holds_alternative<JournalLost>(outcome))
            return lost();
        if (auto const* error = std::get_if<DWORD>(&outcome)) {
            VUMO_TRY(lost());
            return Error::from_win32(*error, "read the change journal");
        }
        auto& batch = std::get<JournalRead>(outcome);
        if (batch.next > current && !batch.records.empty()) {
            auto changes = changes_from_records(batch.records, cache, resolve, scope);
            if (!changes.empty()) {
                VUMO_TRY(
                    write_index_reply(writer, reply::Changes { std::move(changes), Cursor { journal, batch.next } }));
                last_sent = std::chrono::steady_clock::now();
            }
            current = batch.next;
            waiting.new_records();
            continue;
        }
        if (!caught_up_sent) {
            VUMO_TRY(write_index_reply(writer, reply::CaughtUp {}));
            last_sent = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - last_sent >= keep_alive) {
            VUMO_TRY(write_index_reply(writer, reply::Ping {}));
            last_sent = std::chrono::steady_clock::now();
        }
        if (waiting.in_use())
            waiting.wait(journal, current, last_sent);
        else
            std::this_thread::sleep_for(poll_interval);
        caught_up_sent = true;
    }
}

} // namespace vumo::indexd
