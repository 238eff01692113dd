#include "indexd/changes.h"
#include "indexd/client_session.h"
#include "indexd/usn.h"
#include "indexd/usn_source.h"
#include "platform/handle.h"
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

JournalReadOutcome read_journal_batch(HANDLE volume, uint64_t journal, int64_t current, std::vector<std::byte>& buffer)
{
    ReadJournalRequest request = read_request(journal, current, 0);
    DWORD returned = 0;
    if (!DeviceIoControl(volume, FSCTL_READ_USN_JOURNAL, &request, sizeof(request), buffer.data(),
            static_cast<DWORD>(buffer.size()), &returned, nullptr)) {
        DWORD const error = GetLastError();
        if (error == ERROR_JOURNAL_DELETE_IN_PROGRESS || error == ERROR_JOURNAL_NOT_ACTIVE
            || error == ERROR_JOURNAL_ENTRY_DELETED)
            return JournalGone {};
        return JournalFault { error };
    }
    // A length past the buffer cannot be trusted: it counts as nothing read.
    auto batch = parse_journal_batch(
        returned > buffer.size() ? std::span<std::byte const>() : std::span(buffer).first(returned));
    if (!batch)
        return JournalGone {};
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

// One volume's journal through its handle, with a second handle for overlapped waiting reads.
class VolumeJournalSource final : public JournalSource {
public:
    VolumeJournalSource(UniqueFile volume, std::string_view volume_root, HANDLE stop_event)
        : m_volume(std::move(volume))
        , m_letter(static_cast<wchar_t>(volume_root.empty() ? L'C' : volume_root[0] & ~0x20))
        , m_stop(stop_event)
        , m_buffer(journal_read_bytes)
    {
    }

    Result<JournalInfo> query() override
    {
        unsigned char answer[query_answer_bytes] = {};
        DWORD returned = 0;
        if (!DeviceIoControl(
                m_volume.get(), FSCTL_QUERY_USN_JOURNAL, nullptr, 0, answer, sizeof(answer), &returned, nullptr))
            return Error::from_win32(GetLastError(), "FSCTL_QUERY_USN_JOURNAL");
        // Without the id and the range there is nothing to check a cursor against.
        if (returned < 24)
            return Error::from_win32(ERROR_INVALID_DATA, "FSCTL_QUERY_USN_JOURNAL");
        auto const field = [&](size_t offset, auto value) {
            std::memcpy(&value, answer + offset, sizeof(value));
            return value;
        };
        JournalInfo info { field(0, uint64_t {}), field(8, int64_t {}), field(16, int64_t {}), std::nullopt };
        if (returned >= 57)
            info.versions = JournalInfo::Versions { field(56, uint16_t {}), field(58, uint16_t {}) };
        return info;
    }

    JournalReadOutcome read(uint64_t journal, int64_t from) override
    {
        return read_journal_batch(m_volume.get(), journal, from, m_buffer);
    }

    std::optional<std::string> resolve_file_id(FileId const& id) override
    {
        return vumo::indexd::resolve_file_id(m_volume.get(), id);
    }

    Result<void> open_waiting_reads() override
    {
        std::wstring const device = std::wstring(L"\\\\.\\") + m_letter + L":";
        m_waiting.reset(
            CreateFileW(device.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr));
        if (!m_waiting)
            return Error::from_win32(GetLastError(), "CreateFileW");
        m_event.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        if (!m_event) {
            Error error = Error::from_win32(GetLastError(), "CreateEventW");
            m_waiting.reset();
            return error;
        }
        return {};
    }

    WaitResult wait_for_records(uint64_t journal, int64_t from, std::chrono::milliseconds timeout) override
    {
        auto read = std::make_unique<PendingRead>();
        read->request = read_request(journal, from, 1);
        read->buffer.resize(journal_read_bytes);
        read->overlapped.hEvent = m_event.get();
        if (!ResetEvent(m_event.get()))
            return failed(GetLastError());
        if (DeviceIoControl(m_waiting.get(), FSCTL_READ_USN_JOURNAL, &read->request, sizeof(read->request),
                read->buffer.data(), static_cast<DWORD>(read->buffer.size()), nullptr, &read->overlapped))
            return { WaitOutcome::Data };
        if (DWORD const error = GetLastError(); error != ERROR_IO_PENDING)
            return failed(error);

        HANDLE const events[] = { m_event.get(), m_stop };
        DWORD moved = 0;
        DWORD const waited = WaitForMultipleObjects(2, events, FALSE, static_cast<DWORD>(timeout.count()));
        if (waited == WAIT_OBJECT_0) {
            if (GetOverlappedResult(m_waiting.get(), &read->overlapped, &moved, FALSE)
                || GetLastError() == ERROR_INVALID_USER_BUFFER)
                return { WaitOutcome::Data };
            return failed(GetLastError());
        }
        // A wait that failed outright would fail again at once: it must count as a failure, or an
        // idle follower would spin on it.
        DWORD const wait_error = waited == WAIT_FAILED ? GetLastError() : ERROR_SUCCESS;
        if (!CancelIoEx(m_waiting.get(), &read->overlapped)) {
            DWORD const cancel_error = GetLastError();
            if (cancel_error != ERROR_NOT_FOUND
                && !GetOverlappedResult(m_waiting.get(), &read->overlapped, &moved, FALSE)
                && GetLastError() == ERROR_IO_INCOMPLETE) {
                // The read still owns its request, buffer and overlapped record: they must
                // outlive it, so they stay until the handle is closed.
                m_abandoned.push_back(std::move(read));
                return { WaitOutcome::Stuck, cancel_error };
            }
        }
        GetOverlappedResult(m_waiting.get(), &read->overlapped, &moved, TRUE);
        if (waited == WAIT_FAILED)
            return failed(wait_error);
        return { WaitOutcome::Quiet };
    }

    void close_waiting_reads() override
    {
        m_event.reset();
        m_waiting.reset();
    }

private:
    static WaitResult failed(DWORD error) { return { WaitOutcome::Failed, static_cast<uint32_t>(error) }; }

    struct PendingRead {
        ReadJournalRequest request {};
        std::vector<std::byte> buffer;
        OVERLAPPED overlapped {};
    };

    UniqueFile m_volume;
    wchar_t m_letter;
    HANDLE m_stop;
    std::vector<std::byte> m_buffer;
    // Before the handle, so that it goes after it: closing the handle ends abandoned reads.
    std::vector<std::unique_ptr<PendingRead>> m_abandoned;
    UniqueFile m_waiting;
    UniqueEvent m_event;
};

class VolumeJournal final : public ProbeJournal {
public:
    VolumeJournal(UniqueFile volume, std::string_view volume_root, uint64_t journal)
        : m_source(std::move(volume), volume_root, nullptr)
        , m_journal(journal)
        , m_resolve([this](FileId const& id) { return m_source.resolve_file_id(id); })
    {
    }
    Result<JournalBatch> read(int64_t usn) override
    {
        auto outcome = m_source.read(m_journal, usn);
        if (std::holds_alternative<JournalGone>(outcome))
            return Error::from_kind(ErrorKind::Other, "Lost");
        if (auto const* fault = std::get_if<JournalFault>(&outcome))
            return Error::from_kind(ErrorKind::Other, "Io(" + os_error_from_win32(fault->code).debug_string() + ")");
        auto const& read = std::get<JournalRead>(outcome);
        JournalBatch batch;
        batch.records = read.records.size();
        batch.next_usn = read.next;
        batch.changes = changes_from_records(read.records, m_cache, m_resolve, ClientScope {});
        return batch;
    }

private:
    VolumeJournalSource m_source;
    uint64_t m_journal;
    ParentPathCache m_cache;
    ResolveFileId m_resolve;
};

} // namespace

std::unique_ptr<ProbeJournal> open_probe_journal(std::string_view volume, JournalData const& journal)
{
    auto handle = open_volume(volume, 0);
    if (!handle)
        return nullptr;
    return std::make_unique<VolumeJournal>(std::move(*handle), volume, journal.journal_id);
}

Result<void> follow_usn_journal(
    IndexdServer& server, ByteStream& writer, std::string const& volume, Cursor cursor, ClientScope const& scope)
{
    auto handle = open_volume(volume, 0);
    if (!handle)
        return write_index_reply(writer, reply::Lost {});
    HANDLE const stop_event = static_cast<HANDLE>(server.stop_event());
    VolumeJournalSource source(std::move(*handle), volume, stop_event);
    FollowEnvironment environment;
    environment.stopping = [&server] { return server.stopping(); };
    environment.stop_event = stop_event != nullptr;
    environment.sleep = [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); };
    return follow_journal(source, environment, writer, volume, cursor, scope);
}

} // namespace vumo::indexd
