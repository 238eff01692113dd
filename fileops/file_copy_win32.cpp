#include "core/fs/local_paths.h"
#include "fileops/file_copy.h"
#include "platform/channel.h"
#include "platform/handle.h"
#include "platform/locked.h"
#include "platform/once.h"
#include "platform/thread.h"
#include "platform/utf.h"
#include "platform/windows/system_facts.h"

#include <windows.h>

#include <bcrypt.h>

#include <algorithm>
#include <memory>

namespace vumo::fileops {

namespace {

constexpr DWORD chunk_size = 4 * 1024 * 1024;
// Buffers a chunked copy keeps: one being read, one being written, one ready in between.
constexpr int chunks_in_flight = 3;

Locked<std::optional<CopyHooks>>& hooks_for_testing()
{
    static Locked<std::optional<CopyHooks>> hooks;
    return hooks;
}

core::IoError last_error() { return core::IoError::from_os_code(static_cast<int32_t>(GetLastError())); }
core::IoError stop_error() { return core::IoError::from_kind(core::IoErrorKind::Other, "stopped"); }

uint64_t random_number()
{
    uint64_t value = 0;
    if (BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(&value), sizeof value, BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0)
        value = (static_cast<uint64_t>(GetTickCount64()) << 20) ^ GetCurrentThreadId();
    return value;
}

std::wstring wide(std::string_view path) { return to_wide_nul(to_verbatim_path(path)); }

void count_bytes(OpProgress* progress, uint64_t bytes)
{
    if (!progress)
        return;
    progress->add_bytes(bytes);
    if (progress->weighted_work.load(std::memory_order_relaxed))
        progress->add_work(bytes);
}

struct RoutineState {
    OpProgress* progress = nullptr;
    uint64_t reported = 0;
    bool called = false;
    std::function<bool(uint64_t)> const* chunk = nullptr;
};

DWORD CALLBACK copy_routine(LARGE_INTEGER, LARGE_INTEGER transferred, LARGE_INTEGER, LARGE_INTEGER, DWORD, DWORD,
    HANDLE, HANDLE, LPVOID context)
{
    auto* state = static_cast<RoutineState*>(context);
    state->called = true;
    auto const total = static_cast<uint64_t>(transferred.QuadPart);
    if (state->chunk && !(*state->chunk)(total))
        return PROGRESS_CANCEL;
    if (stop_requested(state->progress))
        return PROGRESS_CANCEL;
    if (total > state->reported) {
        count_bytes(state->progress, total - state->reported);
        state->reported = total;
    }
    return PROGRESS_CONTINUE;
}

// Wine copies without ever calling the routine, so a stop could not reach a large file there: the
// copy asks once whether the routine reports, on a small file of its own.
bool system_routine_reports()
{
    static OnceCell<bool> answer;
    return answer.get_or_init([] {
        wchar_t folder[MAX_PATH + 1];
        if (GetTempPathW(MAX_PATH + 1, folder) == 0)
            return false;
        std::wstring const base = std::wstring(folder) + to_wide_nul(temporary_copy_name(random_number())).c_str();
        std::wstring const source = base + L".src";
        std::wstring const target = base + L".dst";
        {
            UniqueFile file(
                CreateFileW(source.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY, nullptr));
            if (!file)
                return false;
            std::string const bytes(64 * 1024, 'x');
            DWORD written = 0;
            WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        }
        RoutineState state;
        BOOL cancel = FALSE;
        BOOL const copied = CopyFileExW(source.c_str(), target.c_str(), copy_routine, &state, &cancel, 0);
        DeleteFileW(source.c_str());
        DeleteFileW(target.c_str());
        return copied && state.called;
    });
}

// A chunk read ahead for the writer: the bytes read, or the Windows error of the read; an empty
// chunk without an error is the end of the file.
struct ReadChunk {
    std::unique_ptr<char[]> bytes;
    DWORD size = 0;
    uint32_t error = 0;
};

using ChunkBuffer = std::unique_ptr<char[]>;

// The reading half of a chunked copy, on a thread of its own: it fills each buffer the writer
// hands back and passes it on, so that a read and a write are always under way together. It ends
// at the end of the file, at a read error (passed on as a chunk), or when the writer has gone.
void read_ahead(HANDLE in, std::string_view source, CopyHooks const* hooks, Receiver<ChunkBuffer>& free_buffers,
    Sender<ReadChunk> const& filled)
{
    uint64_t offset = 0;
    while (auto buffer = free_buffers.recv()) {
        ReadChunk chunk { std::move(*buffer), 0, 0 };
        if (hooks && hooks->read_fault)
            chunk.error = hooks->read_fault(source, offset);
        if (chunk.error == 0 && !ReadFile(in, chunk.bytes.get(), chunk_size, &chunk.size, nullptr))
            chunk.error = GetLastError();
        bool const last = chunk.error != 0 || chunk.size == 0;
        offset += chunk.size;
        if (!filled.send(std::move(chunk)) || last)
            return;
    }
}

// The writing half, on the operation's thread: writes the chunks in order, counts them, checks the
// stop between them and hands each buffer back to the reader. Gives the bytes written.
core::IoResult<uint64_t> write_behind(
    HANDLE out, Receiver<ReadChunk>& filled, Sender<ChunkBuffer> const& free_buffers, OpProgress* progress)
{
    uint64_t total = 0;
    for (;;) {
        auto chunk = filled.recv();
        if (!chunk) // the reader ended without saying why
            return core::IoError::from_os_code(ERROR_READ_FAULT);
        if (chunk->error != 0)
            return core::IoError::from_os_code(static_cast<int32_t>(chunk->error));
        if (chunk->size == 0)
            return total;
        if (stop_requested(progress))
            return stop_error();
        DWORD written = 0;
        if (!WriteFile(out, chunk->bytes.get(), chunk->size, &written, nullptr))
            return last_error();
        if (written != chunk->size)
            return core::IoError::from_os_code(ERROR_DISK_FULL);
        total += written;
        count_bytes(progress, written);
        free_buffers.send(std::move(chunk->bytes));
    }
}

// The copy of a large file in chunks, for a system whose routine does not report. Reading and
// writing overlap (a reader thread a few chunks ahead), the target gets its full length before the
// first write so that the file system places it in one go and a volume without the room says so
// at once, and nothing is flushed chunk by chunk: the rename into place comes after the close.
core::IoResult<void> chunked_copy(
    std::string_view source, std::wstring const& temp, OpProgress* progress, CopyHooks const* hooks)
{
    UniqueFile in(CreateFileW(wide(source).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!in)
        return last_error();
    BY_HANDLE_FILE_INFORMATION info {};
    if (!GetFileInformationByHandle(in.get(), &info))
        return last_error();
    UniqueFile out(CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!out)
        return last_error();
    uint64_t const size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    FILE_END_OF_FILE_INFO length {};
    length.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
    if (!SetFileInformationByHandle(out.get(), FileEndOfFileInfo, &length, sizeof length))
        return last_error();

    auto [free_sender, free_receiver] = channel<ChunkBuffer>();
    auto [filled_sender, filled_receiver] = channel<ReadChunk>();
    for (int i = 0; i < chunks_in_flight; ++i)
        free_sender.send(std::make_unique_for_overwrite<char[]>(chunk_size));
    auto reader = Thread::spawn("file-read",
        [&, free_buffers = std::move(free_receiver), filled = std::move(filled_sender)](
            std::stop_token) mutable { read_ahead(in.get(), source, hooks, free_buffers, filled); });
    if (!reader)
        return core::IoError::from_os_code(ERROR_NOT_ENOUGH_MEMORY);
    auto copied = write_behind(out.get(), filled_receiver, free_sender, progress);
    // The reader, wherever it is, sees the writer gone and ends; it is joined before its handle
    // and buffers go.
    free_sender.close();
    filled_receiver.close();
    reader->join();
    if (!copied)
        return copied.error();
    if (*copied != size) // the source changed while it was read
        return core::IoError::from_os_code(ERROR_FILE_INVALID);
    FILETIME const created = info.ftCreationTime;
    FILETIME const accessed = info.ftLastAccessTime;
    FILETIME const written_time = info.ftLastWriteTime;
    if (!SetFileTime(out.get(), &created, &accessed, &written_time))
        return last_error();
    out.reset();
    DWORD const kept = info.dwFileAttributes
        & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE
            | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
    if (kept != 0)
        SetFileAttributesW(temp.c_str(), kept);
    return {};
}

// The system copy into the temporary; small files and systems whose routine reports.
core::IoResult<void> system_copy(std::string_view source, std::string_view temp_path, std::wstring const& temp,
    OpProgress* progress, CopyHooks const* hooks)
{
    if (hooks && hooks->system_copy) {
        RoutineState state { progress, 0, false, nullptr };
        std::function<bool(uint64_t)> chunk = [&](uint64_t total) {
            if (stop_requested(progress))
                return false;
            if (total > state.reported) {
                count_bytes(progress, total - state.reported);
                state.reported = total;
            }
            return true;
        };
        uint32_t const code = hooks->system_copy(source, temp_path, chunk);
        if (code == ERROR_REQUEST_ABORTED || (code != 0 && stop_requested(progress)))
            return stop_error();
        if (code != 0)
            return core::IoError::from_os_code(static_cast<int32_t>(code));
        return {};
    }
    RoutineState state { progress, 0, false, nullptr };
    BOOL cancel = FALSE;
    if (!CopyFileExW(wide(source).c_str(), temp.c_str(), copy_routine, &state, &cancel, COPY_FILE_FAIL_IF_EXISTS)) {
        DWORD const code = GetLastError();
        if (code == ERROR_REQUEST_ABORTED)
            return stop_error();
        return core::IoError::from_os_code(static_cast<int32_t>(code));
    }
    // What the routine did not report (all of it when it was never called).
    WIN32_FILE_ATTRIBUTE_DATA data {};
    if (GetFileAttributesExW(temp.c_str(), GetFileExInfoStandard, &data)) {
        uint64_t const size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        if (size > state.reported)
            count_bytes(progress, size - state.reported);
    }
    return {};
}

uint64_t source_size(std::string_view source)
{
    WIN32_FILE_ATTRIBUTE_DATA data {};
    if (!GetFileAttributesExW(wide(source).c_str(), GetFileExInfoStandard, &data))
        return 0;
    return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

} // namespace

void set_copy_hooks_for_testing(std::optional<CopyHooks> hooks)
{
    hooks_for_testing().with_locked([&](std::optional<CopyHooks>& slot) { slot = std::move(hooks); });
}

std::optional<CopyHooks> copy_hooks_for_testing()
{
    return hooks_for_testing().with_locked([](std::optional<CopyHooks> const& hooks) { return hooks; });
}

core::IoResult<void> copy_file_into_place(
    std::string_view source, std::string_view target, ReplaceExisting replace, OpProgress* progress)
{
    if (stop_requested(progress))
        return stop_error();
    auto const folder = core::parent_folder(target);
    if (folder.empty() || folder == target)
        return core::IoError::from_os_code(ERROR_INVALID_NAME);
    std::string temp_path(folder);
    if (!core::is_path_separator(temp_path.back()))
        temp_path += '\\';
    temp_path += temporary_copy_name(random_number());
    std::wstring const temp = wide(temp_path);

    auto const hooks = copy_hooks_for_testing();
    bool const reports = hooks ? hooks->routine_reports : system_routine_reports();
    auto copied = (!reports && source_size(source) >= chunked_copy_threshold)
        ? chunked_copy(source, temp, progress, hooks ? &*hooks : nullptr)
        : system_copy(source, temp_path, temp, progress, hooks ? &*hooks : nullptr);
    if (copied) {
        DWORD const flags = replace == ReplaceExisting::Yes ? MOVEFILE_REPLACE_EXISTING : 0;
        if (MoveFileExW(temp.c_str(), wide(target).c_str(), flags))
            return {};
        copied = last_error();
    }
    // Nothing of a failed copy stays.
    SetFileAttributesW(temp.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(temp.c_str());
    return copied;
}

} // namespace vumo::fileops
