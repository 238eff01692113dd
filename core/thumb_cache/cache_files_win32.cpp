#include "core/thumb_cache/cache_files.h"
#include "platform/data_folders.h"
#include "platform/handle.h"
#include "platform/utf.h"

#include <windows.h>

#include <utility>

namespace vumo::core {

struct CacheFile::Impl {
    UniqueFile handle;
};

namespace {

Error last_error(std::string_view context) { return Error::from_win32(GetLastError(), context); }

OVERLAPPED at_offset(uint64_t offset)
{
    OVERLAPPED overlapped {};
    overlapped.Offset = static_cast<DWORD>(offset);
    overlapped.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return overlapped;
}

bool is_not_found(DWORD code) { return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND; }

} // namespace

CacheFile::CacheFile(std::unique_ptr<Impl> impl)
    : m_impl(std::move(impl))
{
}
CacheFile::CacheFile(CacheFile&&) noexcept = default;
CacheFile& CacheFile::operator=(CacheFile&&) noexcept = default;
CacheFile::~CacheFile() = default;

Result<CacheFile> CacheFile::open(std::string_view path, Mode mode)
{
    DWORD access = GENERIC_READ | GENERIC_WRITE;
    DWORD disposition = OPEN_EXISTING;
    switch (mode) {
    case Mode::CreateNew:
        disposition = CREATE_NEW;
        break;
    case Mode::OpenExisting:
        break;
    case Mode::OpenOrCreate:
        disposition = OPEN_ALWAYS;
        break;
    case Mode::CreateOrTruncate:
        access = GENERIC_WRITE;
        disposition = CREATE_ALWAYS;
        break;
    case Mode::ReadOnly:
        access = GENERIC_READ;
        break;
    }
    UniqueFile handle(CreateFileW(to_wide_nul(path).c_str(), access,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle)
        return last_error("CreateFileW");
    return CacheFile(std::make_unique<Impl>(Impl { std::move(handle) }));
}

Result<void> CacheFile::read_exact_at(uint64_t offset, std::span<uint8_t> buffer) const
{
    size_t done = 0;
    while (done < buffer.size()) {
        OVERLAPPED overlapped = at_offset(offset + done);
        DWORD const want = static_cast<DWORD>(std::min<size_t>(buffer.size() - done, 1u << 30));
        DWORD got = 0;
        if (!ReadFile(m_impl->handle.get(), buffer.data() + done, want, &got, &overlapped)) {
            DWORD const code = GetLastError();
            if (code == ERROR_HANDLE_EOF)
                return Error::from_kind(ErrorKind::InvalidInput, "failed to fill whole buffer");
            return Error::from_win32(code, "ReadFile");
        }
        if (got == 0)
            return Error::from_kind(ErrorKind::InvalidInput, "failed to fill whole buffer");
        done += got;
    }
    return {};
}

Result<void> CacheFile::write_all_at(uint64_t offset, std::span<uint8_t const> bytes) const
{
    size_t done = 0;
    while (done < bytes.size()) {
        OVERLAPPED overlapped = at_offset(offset + done);
        DWORD const want = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
        DWORD wrote = 0;
        if (!WriteFile(m_impl->handle.get(), bytes.data() + done, want, &wrote, &overlapped))
            return last_error("WriteFile");
        if (wrote == 0)
            return Error::from_kind(ErrorKind::Other, "failed to write whole buffer");
        done += wrote;
    }
    return {};
}

Result<uint64_t> CacheFile::length() const
{
    LARGE_INTEGER size {};
    if (!GetFileSizeEx(m_impl->handle.get(), &size))
        return last_error("GetFileSizeEx");
    return static_cast<uint64_t>(size.QuadPart);
}

Result<void> CacheFile::truncate(uint64_t length) const
{
    FILE_END_OF_FILE_INFO end {};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(length);
    if (!SetFileInformationByHandle(m_impl->handle.get(), FileEndOfFileInfo, &end, sizeof end))
        return last_error("SetFileInformationByHandle");
    return {};
}

Result<bool> CacheFile::try_lock_exclusive() const
{
    OVERLAPPED overlapped {};
    if (LockFileEx(m_impl->handle.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 0xFFFFFFFF, 0xFFFFFFFF,
            &overlapped))
        return true;
    DWORD const code = GetLastError();
    if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING)
        return false;
    return Error::from_win32(code, "LockFileEx");
}

Result<void> create_folders(std::string_view path)
{
    std::wstring const wide = to_wide_nul(path);
    // Each missing parent in turn, from the top; a part that exists is fine.
    for (size_t i = 0; i <= wide.size(); ++i) {
        if (i < wide.size() && wide[i] != L'\\' && wide[i] != L'/')
            continue;
        std::wstring const part = wide.substr(0, i);
        if (part.empty() || part.back() == L':' || part == L"\\" || part == L"\\\\")
            continue;
        if (!CreateDirectoryW(part.c_str(), nullptr)) {
            DWORD const code = GetLastError();
            if (code == ERROR_ALREADY_EXISTS || code == ERROR_ACCESS_DENIED) {
                DWORD const attributes = GetFileAttributesW(part.c_str());
                if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
                    continue;
            }
            // A share's server and share names cannot be created; go on to what lies below.
            if (i < wide.size() && part.starts_with(L"\\\\"))
                continue;
            return Error::from_win32(code, "CreateDirectoryW");
        }
    }
    return {};
}

Result<std::vector<FolderItem>> list_folder(std::string_view path)
{
    WIN32_FIND_DATAW data {};
    UniqueFind find(FindFirstFileExW(to_wide_nul(join_path(path, "*")).c_str(), FindExInfoBasic, &data,
        FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH));
    if (!find)
        return last_error("FindFirstFileExW");
    std::vector<FolderItem> items;
    do {
        std::wstring_view const name = data.cFileName;
        if (name == L"." || name == L"..")
            continue;
        bool const link = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
            && (data.dwReserved0 == IO_REPARSE_TAG_SYMLINK || data.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT);
        items.push_back({ to_wtf8(name), (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0, link });
    } while (FindNextFileW(find.get(), &data));
    if (DWORD const code = GetLastError(); code != ERROR_NO_MORE_FILES)
        return Error::from_win32(code, "FindNextFileW");
    return items;
}

Result<void> delete_file(std::string_view path)
{
    if (DeleteFileW(to_wide_nul(path).c_str()))
        return {};
    DWORD const code = GetLastError();
    if (is_not_found(code))
        return Error::from_kind(ErrorKind::NotFound, "DeleteFileW: not found");
    return Error::from_win32(code, "DeleteFileW");
}

Result<void> remove_folder_tree(std::string_view path)
{
    auto items = list_folder(path);
    if (!items)
        return items.error();
    for (auto const& item : *items) {
        std::string const child = join_path(path, item.name);
        std::wstring const wide = to_wide_nul(child);
        if (item.is_folder && !item.is_link) {
            auto removed = remove_folder_tree(child);
            if (!removed)
                return removed;
        } else if (item.is_folder) {
            // Removing a folder link removes the link, not what it points to.
            if (!RemoveDirectoryW(wide.c_str()))
                return last_error("RemoveDirectoryW");
        } else {
            SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (!DeleteFileW(wide.c_str()))
                return last_error("DeleteFileW");
        }
    }
    if (!RemoveDirectoryW(to_wide_nul(path).c_str()))
        return last_error("RemoveDirectoryW");
    return {};
}

Result<void> rename_over(std::string_view from, std::string_view to)
{
    if (!MoveFileExW(to_wide_nul(from).c_str(), to_wide_nul(to).c_str(), MOVEFILE_REPLACE_EXISTING))
        return last_error("MoveFileExW");
    return {};
}

Result<std::vector<uint8_t>> read_whole_file(std::string_view path, uint64_t limit)
{
    auto file = CacheFile::open(path, CacheFile::Mode::ReadOnly);
    if (!file)
        return file.error();
    auto const length = file->length();
    if (!length)
        return length.error();
    if (*length > limit)
        return Error::from_kind(ErrorKind::InvalidInput, "file too large");
    std::vector<uint8_t> bytes(static_cast<size_t>(*length));
    if (auto read = file->read_exact_at(0, bytes); !read)
        return read.error();
    return bytes;
}

} // namespace vumo::core
