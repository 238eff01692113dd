#include "core/fs/local_paths.h"
#include "fileops/path_join.h"
#include "fileops/recycle_bin.h"
#include "fileops/recycle_record.h"
#include "fileops/volume_support.h"
#include "platform/com_ptr.h"
#include "platform/handle.h"
#include "platform/log.h"
#include "platform/utf.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>
#include <utility>

namespace vumo::fileops {

namespace {

// A record is a few hundred bytes; one far larger was not written by a recycle.
constexpr DWORD largest_record = 1024 * 1024;

std::optional<std::vector<BinFolderEntry>> list_bin_folder(std::string const& folder)
{
    WIN32_FIND_DATAW data;
    UniqueFind find(FindFirstFileExW(to_wide_nul(core::search_pattern(folder)).c_str(), FindExInfoBasic, &data,
        FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH));
    if (!find)
        return std::nullopt;
    std::vector<BinFolderEntry> entries;
    do {
        std::wstring_view const name(data.cFileName);
        if (name == L"." || name == L"..")
            continue;
        DWORD const tag = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? data.dwReserved0 : 0;
        entries.push_back({ to_wtf8(name), (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
            is_link_entry(data.dwFileAttributes, tag) });
    } while (FindNextFileW(find.get(), &data));
    return entries;
}

std::optional<std::vector<uint8_t>> read_small_file(std::string const& path)
{
    UniqueFile file(
        CreateFileW(to_wide_nul(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size {};
    if (!file || !GetFileSizeEx(file.get(), &size) || size.QuadPart > largest_record)
        return std::nullopt;
    std::vector<uint8_t> bytes(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    if (!bytes.empty() && !ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr))
        return std::nullopt;
    bytes.resize(read);
    return bytes;
}

bool is_folder_path(std::string const& path)
{
    DWORD const attributes = GetFileAttributesW(to_wide_nul(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// One volume's bin; false when the handler stopped the listing.
bool list_volume_bin(std::string const& root, std::string_view sid, RecycledBatchHandler const& on_batch)
{
    std::string const bin = path_join(root, "$Recycle.Bin");
    std::string const user = path_join(bin, sid);
    std::string const folder = is_folder_path(user) ? user : bin;
    auto const entries = list_bin_folder(folder);
    if (!entries)
        return true;
    size_t records = 0;
    auto const pairs = pair_bin_entries(*entries, records);
    size_t unreadable = 0;
    std::vector<RecycledItem> batch;
    batch.reserve(std::min(recycled_batch_size, pairs.size()));
    for (auto const& pair : pairs) {
        auto const bytes = read_small_file(path_join(folder, "$I" + pair.suffix));
        auto const record = bytes ? read_recycle_record(*bytes) : std::nullopt;
        if (!record) {
            ++unreadable;
            continue;
        }
        batch.push_back({ to_utf8(to_wide_nul(path_join(folder, "$R" + pair.suffix))),
            std::string(core::last_component(record->item_path)), std::string(core::parent_folder(record->item_path)),
            record->size, record->deleted, pair.is_folder });
        if (batch.size() == recycled_batch_size) {
            if (!on_batch(std::exchange(batch, {})))
                return false;
            batch.reserve(std::min(recycled_batch_size, pairs.size()));
        }
    }
    if (unreadable > 0)
        VUMO_LOG_WARN("vumo_fileops::recycle", "recycle bin: {} of {} records unreadable", unreadable, records);
    return batch.empty() || on_batch(std::move(batch));
}

} // namespace

void list_recycle_bins(
    std::vector<std::string> const& volume_roots, std::string_view sid, RecycledBatchHandler const& on_batch)
{
    for (auto const& root : volume_roots)
        if (!list_volume_bin(root, sid, on_batch))
            return;
}

std::vector<std::string> fixed_volume_roots()
{
    std::vector<std::string> roots;
    DWORD const drives = GetLogicalDrives();
    for (int letter = 0; letter < 26; ++letter) {
        if (!(drives & (1u << letter)))
            continue;
        std::string const drive { static_cast<char>('A' + letter), ':' };
        if (GetDriveTypeW(to_wide_nul(drive + "\\").c_str()) != DRIVE_FIXED)
            continue;
        // A folder made a drive by subst names its target in the object namespace ("\??\").
        wchar_t target[512];
        if (QueryDosDeviceW(to_wide_nul(drive).c_str(), target, 512)
            && std::wstring_view(target).starts_with(L"\\??\\"))
            continue;
        roots.push_back(drive + "\\");
    }
    return roots;
}

std::optional<std::string> process_user_sid()
{
    HANDLE raw = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw))
        return std::nullopt;
    UniqueKernelHandle token(raw);
    DWORD needed = 0;
    GetTokenInformation(token.get(), TokenUser, nullptr, 0, &needed);
    if (needed == 0)
        return std::nullopt;
    // Eight-byte units keep the SID it points into aligned.
    std::vector<uint64_t> buffer((needed + 7) / 8);
    if (!GetTokenInformation(token.get(), TokenUser, buffer.data(), static_cast<DWORD>(buffer.size() * 8), &needed))
        return std::nullopt;
    return sid_to_text(reinterpret_cast<TOKEN_USER const*>(buffer.data())->User.Sid);
}

namespace {

// The recycle bin's own columns, and the size.
constexpr PROPERTYKEY deleted_from_key { { 0x9B174B33, 0x40FF, 0x11D2, { 0xA2, 0x7E, 0x00, 0xC0, 0x4F, 0xC3, 0x08, 0x71 } }, 2 };
constexpr PROPERTYKEY date_deleted_key { { 0x9B174B33, 0x40FF, 0x11D2, { 0xA2, 0x7E, 0x00, 0xC0, 0x4F, 0xC3, 0x08, 0x71 } }, 3 };
constexpr PROPERTYKEY size_key { { 0xB725F130, 0x47EF, 0x101A, { 0xA5, 0xF1, 0x02, 0x60, 0x8C, 0x9E, 0xEB, 0xAC } }, 12 };

std::optional<std::string> display_name_of(IShellItem* item, SIGDN form)
{
    UniqueCoTaskMemory<wchar_t> name;
    if (FAILED(item->GetDisplayName(form, name.put())) || !name)
        return std::nullopt;
    return to_utf8(name.get());
}

ShellBinEntry shell_entry_of(IShellItem* item)
{
    ShellBinEntry entry;
    entry.parsing_path = display_name_of(item, SIGDN_DESKTOPABSOLUTEPARSING);
    if (!entry.parsing_path || !is_recycled_data_path(*entry.parsing_path))
        return entry;
    entry.display_name = display_name_of(item, SIGDN_NORMALDISPLAY);
    ComPtr<IShellItem2> item2;
    if (FAILED(item->QueryInterface(IID_PPV_ARGS(item2.put()))))
        return entry;
    UniqueCoTaskMemory<wchar_t> folder;
    if (SUCCEEDED(item2->GetString(deleted_from_key, folder.put())) && folder)
        entry.deleted_from = to_utf8(folder.get());
    FILETIME deleted {};
    if (SUCCEEDED(item2->GetFileTime(date_deleted_key, &deleted)))
        entry.deleted = (static_cast<uint64_t>(deleted.dwHighDateTime) << 32) | deleted.dwLowDateTime;
    ULONGLONG size = 0;
    if (SUCCEEDED(item2->GetUInt64(size_key, &size)))
        entry.size = size;
    WIN32_FIND_DATAW data {};
    UniqueFind find(FindFirstFileExW(
        to_wide_nul(*entry.parsing_path).c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0));
    if (find) {
        bool const surrogate
            = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && IsReparseTagNameSurrogate(data.dwReserved0);
        entry.is_folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !surrogate;
    }
    return entry;
}

// The shell's Recycle Bin folder, enumerated on the calling thread's apartment.
Result<ShellBinEntries, PlatformError> shell_bin_entries()
{
    struct Session {
        ComApartment apartment;
        ComPtr<IEnumShellItems> items;
    };
    auto session = std::make_shared<Session>();
    if (!session->apartment.usable())
        return os_error_from_hresult(nullptr, session->apartment.result());
    ComPtr<IShellItem> folder;
    HRESULT const hr = SHGetKnownFolderItem(FOLDERID_RecycleBinFolder, KF_FLAG_DEFAULT, nullptr, IID_PPV_ARGS(folder.put()));
    if (FAILED(hr))
        return os_error_from_hresult(nullptr, hr);
    if (FAILED(folder->BindToHandler(nullptr, BHID_EnumItems, IID_PPV_ARGS(session->items.put()))))
        return ShellBinEntries([] { return std::optional<ShellBinEntry>(); });
    return ShellBinEntries([session]() -> std::optional<ShellBinEntry> {
        ComPtr<IShellItem> item;
        ULONG fetched = 0;
        if (session->items->Next(1, item.put(), &fetched) != S_OK || fetched == 0 || !item)
            return std::nullopt;
        return shell_entry_of(item.get());
    });
}

} // namespace

Result<void, PlatformError> list_recycle_bin(RecycledBatchHandler const& on_batch)
{
    return list_recycle_bin(on_batch, process_user_sid(), shell_bin_entries);
}

} // namespace vumo::fileops
