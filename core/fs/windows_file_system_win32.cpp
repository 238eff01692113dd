#include "core/catalogue/catalogue.h"
#include "core/fs/internal/directory_calls_win32.h"
#include "core/fs/local_paths.h"
#include "core/fs/reparse_data.h"
#include "core/fs/windows_file_system.h"
#include "core/model/entry.h"
#include "core/model/file_attributes.h"
#include "core/watch/folder_watches.h"
#include "platform/error.h"
#include "platform/handle.h"
#include "platform/log.h"
#include "platform/os_error.h"
#include "platform/string_arena.h"
#include "platform/utf.h"

#include <windows.h>

#include <winioctl.h>

#include <algorithm>
#include <cwchar>
#include <utility>

namespace vumo::core {

namespace {

constexpr char const* log_target = "vumo_core::winfs";
constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// Paths this long (in UTF-16 units with the NUL) and longer go to Windows in the verbatim form.
constexpr size_t legacy_max_path = 248;
constexpr size_t read_piece = 8192;

IoError plain_error(DWORD code) { return IoError::from_os_code(static_cast<int32_t>(code)); }
IoError hresult_error(DWORD code) { return IoError::from_os_code(hresult_from_win32(code)); }

IoError nul_in_path() { return IoError::from_kind(IoErrorKind::InvalidInput, "path contains a NUL character"); }

std::optional<FileTime> file_time(FILETIME const& time, bool top_bit_is_none)
{
    auto const value = static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
    if (top_bit_is_none && value < 0)
        return std::nullopt;
    return value;
}

std::wstring_view find_name(WIN32_FIND_DATAW const& data)
{
    return std::wstring_view(data.cFileName, wcsnlen(data.cFileName, MAX_PATH));
}

uint64_t find_size(WIN32_FIND_DATAW const& data)
{
    return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

FileFacts find_facts(WIN32_FIND_DATAW const& data, bool fast_times)
{
    FileFacts facts;
    facts.name = find_name(data);
    facts.attributes = data.dwFileAttributes;
    // The reserved field holds the reparse tag when the item is a reparse point.
    facts.reparse_tag = data.dwReserved0;
    facts.size = find_size(data);
    facts.modified = file_time(data.ftLastWriteTime, fast_times);
    facts.created = file_time(data.ftCreationTime, fast_times);
    return facts;
}

bool is_dot_entry(std::wstring_view name) { return name == L"." || name == L".."; }

bool starts_with(std::wstring_view text, std::wstring_view prefix) { return text.substr(0, prefix.size()) == prefix; }

HANDLE WINAPI system_find_first(
    LPCWSTR pattern, FINDEX_INFO_LEVELS level, LPVOID data, FINDEX_SEARCH_OPS search, LPVOID filter, DWORD flags)
{
    return FindFirstFileExW(pattern, level, data, search, filter, flags);
}

BOOL WINAPI system_find_next(HANDLE handle, LPWIN32_FIND_DATAW data) { return FindNextFileW(handle, data); }

// Steps a search that FindFirstFileExW opened. The fast form (large fetch) reports errors in
// HRESULT form and reads times whose top bit is set as none; the plain form reports plain codes.
class FindReader final : public EntryReader {
public:
    FindReader(UniqueFind handle, WIN32_FIND_DATAW const& first, DirectoryCalls const& calls, bool fast)
        : m_handle(std::move(handle))
        , m_data(first)
        , m_calls(&calls)
        , m_fast(fast)
    {
    }

    std::optional<IoResult<Entry>> next() override
    {
        while (m_handle) {
            if (m_first_pending) {
                m_first_pending = false;
            } else {
                m_data = {};
                if (!m_calls->find_next(m_handle.get(), &m_data)) {
                    DWORD const code = GetLastError();
                    m_handle.reset();
                    if (code == ERROR_NO_MORE_FILES)
                        return std::nullopt;
                    return IoResult<Entry>(m_fast ? hresult_error(code) : plain_error(code));
                }
            }
            if (!is_dot_entry(find_name(m_data)))
                return IoResult<Entry>(entry_from_file_facts(find_facts(m_data, m_fast), &m_arena));
        }
        return std::nullopt;
    }

private:
    UniqueFind m_handle;
    WIN32_FIND_DATAW m_data;
    DirectoryCalls const* m_calls;
    bool m_fast;
    bool m_first_pending = true;
    // The listing's texts: a folder's names are made and dropped together.
    StringArena m_arena;
};

IoResult<std::unique_ptr<EntryReader>> plain_read_dir(std::string_view pattern, DirectoryCalls const& calls)
{
    auto const wide = windows_path(pattern);
    WIN32_FIND_DATAW data {};
    HANDLE const handle = calls.find_first(wide.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0);
    if (handle == INVALID_HANDLE_VALUE) {
        DWORD const code = GetLastError();
        if (win32_code_of(static_cast<int32_t>(code)) == ERROR_FILE_NOT_FOUND)
            return empty_entry_reader();
        return plain_error(code);
    }
    return std::unique_ptr<EntryReader>(std::make_unique<FindReader>(UniqueFind(handle), data, calls, false));
}

bool refuses_large_fetch(uint32_t code)
{
    return code == ERROR_INVALID_FUNCTION || code == ERROR_NOT_SUPPORTED || code == ERROR_INVALID_PARAMETER
        || code == ERROR_INVALID_LEVEL;
}

// Errors after which a second, plain attempt cannot succeed: the folder is missing, refused or
// unreachable.
bool is_final_listing_error(uint32_t code)
{
    switch (code) {
    case ERROR_PATH_NOT_FOUND:
    case ERROR_ACCESS_DENIED:
    case ERROR_BAD_NETPATH:
    case ERROR_UNEXP_NET_ERR:
    case ERROR_NETNAME_DELETED:
    case ERROR_BAD_NET_NAME:
    case ERROR_SEM_TIMEOUT:
    case ERROR_DIRECTORY:
    case ERROR_NO_NET_OR_BAD_PATH:
    case ERROR_NO_NETWORK:
    case ERROR_NETWORK_UNREACHABLE:
    case ERROR_HOST_UNREACHABLE:
    case ERROR_LOGON_FAILURE:
        return true;
    default:
        return false;
    }
}

IoResult<UniqueFile> open_for_reading(std::string_view path, DWORD access, DWORD flags)
{
    if (path.find('\0') != std::string_view::npos)
        return nul_in_path();
    auto const wide = windows_path(path);
    UniqueFile file(CreateFileW(wide.c_str(), access, share_all, nullptr, OPEN_EXISTING, flags, nullptr));
    if (!file)
        return plain_error(GetLastError());
    return file;
}

IoResult<size_t> read_some(HANDLE file, uint8_t* into, size_t count)
{
    DWORD got = 0;
    auto const asked = static_cast<DWORD>(std::min<size_t>(count, 0x7FFFFFFF));
    if (!ReadFile(file, into, asked, &got, nullptr)) {
        DWORD const code = GetLastError();
        // A pipe whose writer has gone reads as the end.
        if (code == ERROR_BROKEN_PIPE)
            return size_t(0);
        return plain_error(code);
    }
    return static_cast<size_t>(got);
}

// Reads from the current position until `limit` bytes or the end, in pieces.
IoResult<Bytes> read_up_to(HANDLE file, uint64_t limit, uint64_t expected)
{
    Bytes bytes;
    bytes.reserve(static_cast<size_t>(std::min<uint64_t>(limit, expected)));
    while (bytes.size() < limit) {
        size_t const before = bytes.size();
        size_t const piece = static_cast<size_t>(std::min<uint64_t>(read_piece, limit - before));
        bytes.resize(before + piece);
        auto got = read_some(file, bytes.data() + before, piece);
        if (!got)
            return std::unexpected(std::move(got).error());
        bytes.resize(before + *got);
        if (*got == 0)
            break;
    }
    return bytes;
}

class HandleReader final : public FileReader {
public:
    HandleReader(UniqueFile file, bool buffered)
        : m_file(std::move(file))
    {
        if (buffered)
            m_buffer.resize(read_piece);
    }

    IoResult<size_t> read(std::span<uint8_t> into) override
    {
        if (m_buffer.empty() || (m_start == m_end && into.size() >= m_buffer.size()))
            return read_some(m_file.get(), into.data(), into.size());
        if (m_start == m_end) {
            m_start = m_end = 0;
            m_end = VUMO_TRY(read_some(m_file.get(), m_buffer.data(), m_buffer.size()));
        }
        size_t const count = std::min(into.size(), m_end - m_start);
        std::copy_n(m_buffer.begin() + static_cast<ptrdiff_t>(m_start), count, into.begin());
        m_start += count;
        return count;
    }

    IoResult<uint64_t> seek(Origin origin, int64_t offset) override
    {
        if (origin == Origin::Start && offset < 0)
            return IoError::from_kind(IoErrorKind::InvalidInput, "invalid seek to a negative position");
        auto const buffered = static_cast<int64_t>(m_end - m_start);
        if (origin == Origin::Current) {
            // Within what is buffered the file need not move.
            if (offset >= -static_cast<int64_t>(m_start) && offset <= buffered) {
                auto const file_position = VUMO_TRY(move_file(FILE_CURRENT, 0));
                m_start = static_cast<size_t>(static_cast<int64_t>(m_start) + offset);
                return file_position - (m_end - m_start);
            }
            offset -= buffered;
        }
        m_start = m_end = 0;
        return move_file(origin == Origin::Start ? FILE_BEGIN
                : origin == Origin::End          ? FILE_END
                                                 : FILE_CURRENT,
            offset);
    }

private:
    IoResult<uint64_t> move_file(DWORD method, int64_t offset)
    {
        LARGE_INTEGER distance;
        distance.QuadPart = offset;
        LARGE_INTEGER position;
        if (!SetFilePointerEx(m_file.get(), distance, &position, method))
            return plain_error(GetLastError());
        return static_cast<uint64_t>(position.QuadPart);
    }

    UniqueFile m_file;
    Bytes m_buffer; // empty when unbuffered
    size_t m_start = 0;
    size_t m_end = 0;
};

} // namespace

DirectoryCalls const& system_directory_calls()
{
    static DirectoryCalls const calls { system_find_first, system_find_next };
    return calls;
}

bool NoLargeFetchVolumes::contains(std::string const& key) const
{
    return m_keys.with_locked([&](auto const& keys) { return keys.contains(key); });
}

void NoLargeFetchVolumes::insert(std::string key)
{
    m_keys.with_locked([&](auto& keys) { keys.insert(std::move(key)); });
}

NoLargeFetchVolumes& process_no_large_fetch_volumes()
{
    // Never destroyed: listing threads may still run while the process ends.
    static auto* const volumes = new NoLargeFetchVolumes;
    return *volumes;
}

std::wstring windows_path(std::string_view path)
{
    std::wstring wide = to_wide_nul(path);
    if (wide.size() + 1 < legacy_max_path)
        return wide;
    if (starts_with(wide, L"\\\\?\\") || starts_with(wide, L"\\??\\") || starts_with(wide, L"\\\\.\\"))
        return wide;
    // The verbatim form skips Windows' own clean-up of the path, so the path is made absolute
    // and clean first.
    DWORD const needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (needed == 0)
        return wide;
    std::wstring full(needed, L'\0');
    DWORD const written = GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
    if (written == 0 || written >= needed)
        return wide;
    full.resize(written);
    if (starts_with(full, L"\\\\?\\") || starts_with(full, L"\\\\.\\"))
        return full;
    if (starts_with(full, L"\\\\"))
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

Entry entry_from_find_data(WIN32_FIND_DATAW const& data, bool fast_times)
{
    return entry_from_file_facts(find_facts(data, fast_times));
}

IoResult<std::unique_ptr<EntryReader>> windows_read_dir(
    std::string_view path, DirectoryCalls const& calls, NoLargeFetchVolumes& volumes)
{
    if (path.find('\0') != std::string_view::npos)
        return nul_in_path();
    auto const pattern = search_pattern(path);
    auto const wide = to_wide_nul(pattern);
    if (wide.size() + 1 > legacy_max_path)
        return plain_read_dir(pattern, calls);
    auto key = volume_key(path);
    if (volumes.contains(key))
        return plain_read_dir(pattern, calls);

    WIN32_FIND_DATAW data {};
    HANDLE const handle = calls.find_first(
        wide.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (handle != INVALID_HANDLE_VALUE)
        return std::unique_ptr<EntryReader>(std::make_unique<FindReader>(UniqueFind(handle), data, calls, true));

    DWORD const last_error = GetLastError();
    uint32_t const code = win32_code_of(static_cast<int32_t>(last_error));
    if (refuses_large_fetch(code)) {
        VUMO_LOG_INFO(log_target, "winfs: {} does not take large directory fetches ({}); listing it the plain way", key,
            log_text_for_os_error(hresult_from_win32(code), system_message(hresult_from_win32(code))));
        volumes.insert(std::move(key));
        return plain_read_dir(pattern, calls);
    }
    // A drive root has no "." entry, so an empty one has no entries at all.
    if (code == ERROR_FILE_NOT_FOUND)
        return empty_entry_reader();
    if (is_final_listing_error(code))
        return hresult_error(code);
    return plain_read_dir(pattern, calls);
}

IoResult<std::unique_ptr<EntryReader>> WindowsFileSystem::read_dir(std::string_view path) const
{
    return windows_read_dir(path, system_directory_calls(), process_no_large_fetch_volumes());
}

IoResult<Entry> WindowsFileSystem::stat(std::string_view path) const
{
    if (path.find('\0') != std::string_view::npos)
        return nul_in_path();
    auto const wide = windows_path(path);
    auto const name = to_wide_nul(last_component(path));

    UniqueFile file(CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, share_all, nullptr, OPEN_EXISTING,
        FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file) {
        DWORD const code = GetLastError();
        if (code != ERROR_ACCESS_DENIED && code != ERROR_SHARING_VIOLATION)
            return plain_error(code);
        // The item cannot be opened, but its folder entry still tells its facts.
        WIN32_FIND_DATAW data {};
        UniqueFind search(FindFirstFileExW(wide.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0));
        if (!search)
            return plain_error(GetLastError());
        auto facts = find_facts(data, false);
        facts.name = name;
        return entry_from_file_facts(facts);
    }

    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file.get(), &info))
        return plain_error(GetLastError());
    FileFacts facts;
    facts.name = name;
    facts.attributes = info.dwFileAttributes;
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        FILE_ATTRIBUTE_TAG_INFO tag {};
        if (!GetFileInformationByHandleEx(file.get(), FileAttributeTagInfo, &tag, sizeof tag))
            return plain_error(GetLastError());
        facts.reparse_tag = tag.ReparseTag;
    }
    facts.size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    facts.modified = file_time(info.ftLastWriteTime, false);
    facts.created = file_time(info.ftCreationTime, false);
    return entry_from_file_facts(facts);
}

std::optional<std::string> WindowsFileSystem::stored_name(std::string_view path) const
{
    auto const component = last_component(path);
    if (component.empty())
        return std::nullopt;
    if (component.find_first_of(std::string_view("*?\0", 3)) != std::string_view::npos)
        return std::nullopt;
    auto const wide = to_wide_nul(path);
    if (wide.size() + 1 > legacy_max_path)
        return std::nullopt;
    WIN32_FIND_DATAW data {};
    UniqueFind search(FindFirstFileExW(wide.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0));
    if (!search)
        return std::nullopt;
    auto found = to_utf8(find_name(data));
    if (found == component)
        return std::nullopt;
    return found;
}

IoResult<WatchGuard> WindowsFileSystem::watch_dir(std::string_view path, WatchCallback callback) const
{
    return watch_folder(path, std::move(callback), FolderWatchKind::Paths);
}

IoResult<WatchGuard> WindowsFileSystem::watch_dir_ex(std::string_view path, WatchCallback callback) const
{
    return watch_folder(path, std::move(callback), FolderWatchKind::Changes);
}

IoResult<WatchGuard> WindowsFileSystem::watch_dir_generic(std::string_view path, WatchCallback callback) const
{
    return watch_folder(path, std::move(callback), FolderWatchKind::Generic);
}

IoResult<Bytes> WindowsFileSystem::read_file(std::string_view path, uint64_t limit) const
{
    auto const file = VUMO_TRY(open_for_reading(path, GENERIC_READ, FILE_ATTRIBUTE_NORMAL));
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file.get(), &size))
        return plain_error(GetLastError());
    if (static_cast<uint64_t>(size.QuadPart) > limit)
        return IoError::from_kind(IoErrorKind::Other, core_text("io.too_large"));
    // A file that grows while it is read is cut at the limit.
    return read_up_to(file.get(), limit, static_cast<uint64_t>(size.QuadPart));
}

IoResult<Bytes> WindowsFileSystem::read_head(std::string_view path, uint64_t count) const
{
    auto const file = VUMO_TRY(open_for_reading(path, GENERIC_READ, FILE_ATTRIBUTE_NORMAL));
    return read_up_to(file.get(), count, std::min<uint64_t>(count, read_piece));
}

IoResult<std::unique_ptr<FileReader>> WindowsFileSystem::open_reader(std::string_view path) const
{
    auto file = VUMO_TRY(open_for_reading(path, GENERIC_READ, FILE_ATTRIBUTE_NORMAL));
    return std::unique_ptr<FileReader>(std::make_unique<HandleReader>(std::move(file), true));
}

IoResult<std::unique_ptr<FileReader>> WindowsFileSystem::open_sequential(std::string_view path) const
{
    auto file = VUMO_TRY(open_for_reading(path, GENERIC_READ, FILE_FLAG_SEQUENTIAL_SCAN));
    return std::unique_ptr<FileReader>(std::make_unique<HandleReader>(std::move(file), false));
}

IoResult<std::string> WindowsFileSystem::read_link(std::string_view path) const
{
    auto const file = VUMO_TRY(open_for_reading(path, 0, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS));
    Bytes buffer(16 * 1024);
    DWORD returned = 0;
    if (!DeviceIoControl(file.get(), FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer.data(),
            static_cast<DWORD>(buffer.size()), &returned, nullptr))
        return plain_error(GetLastError());
    auto const data = VUMO_TRY(parse_link_reparse_data(std::span(buffer).first(returned)));
    return link_target(data.substitute, path);
}

IoResult<void> WindowsFileSystem::scan_dir(std::string_view path, ScanCallback const& callback) const
{
    // A NUL would end the path early on its way to Windows and scan another folder.
    if (path.find('\0') != std::string_view::npos)
        return nul_in_path();
    auto const wide = windows_path(search_pattern(path));
    WIN32_FIND_DATAW data {};
    UniqueFind search(FindFirstFileExW(
        wide.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH));
    if (!search) {
        DWORD code = GetLastError();
        // Some volumes refuse large fetches; they can still be scanned the plain way.
        if (!refuses_large_fetch(win32_code_of(static_cast<int32_t>(code))))
            return hresult_error(code);
        search.reset(FindFirstFileExW(wide.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0));
        if (!search)
            return hresult_error(GetLastError());
    }
    for (;;) {
        ScanItem item;
        auto const name = find_name(data);
        bool const is_folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
            && (data.dwReserved0 & file_attribute::reparse_tag_name_surrogate)) {
            item.kind = ScanItem::Kind::Link;
        } else if (!is_folder) {
            item.kind = ScanItem::Kind::File;
            item.size = find_size(data);
        } else if (is_dot_entry(name)) {
            item.kind = ScanItem::Kind::Skip;
        } else {
            item.kind = ScanItem::Kind::Folder;
            // Exact, so that the caller can go into the folder by this name.
            item.name = to_wtf8(name);
            item.modified = file_time(data.ftLastWriteTime, true);
        }
        callback(item);
        data = {};
        if (!FindNextFileW(search.get(), &data)) {
            DWORD const code = GetLastError();
            if (code == ERROR_NO_MORE_FILES)
                return {};
            return hresult_error(code);
        }
    }
}

std::shared_ptr<WindowsFileSystem const> local_file_system()
{
    static auto const* const fs = new std::shared_ptr<WindowsFileSystem const>(std::make_shared<WindowsFileSystem>());
    return *fs;
}

} // namespace vumo::core
