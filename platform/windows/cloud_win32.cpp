#include "platform/com_ptr.h"
#include "platform/log.h"
#include "platform/once.h"
#include "platform/os_error.h"
#include "platform/system_dll.h"
#include "platform/utf.h"
#include "platform/windows/cloud.h"

#include <windows.h>

#include <objbase.h>
#include <ole2.h>
#include <propsys.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <optional>

namespace vumo {

namespace {

constexpr char const* log_target = "vumo_platform::windows::cloud";

// The Cloud Files calls, missing from MinGW's headers and absent from some Windows editions.
using CfGetSyncRootInfoByPathFn = HRESULT(WINAPI*)(LPCWSTR, int, void*, DWORD, DWORD*);
using CfGetPlaceholderInfoFn = HRESULT(WINAPI*)(HANDLE, int, void*, DWORD, DWORD*);
constexpr int cf_sync_root_info_basic = 0;
constexpr int cf_placeholder_info_basic = 0;
constexpr HRESULT more_data = static_cast<HRESULT>(0x800700EA);
// The basic placeholder information begins with the pin state and then the in-sync state.
constexpr size_t in_sync_state_offset = 4;
constexpr int cf_in_sync_state_not_in_sync = 0;

template<class F> F cldapi_function(char const* name)
{
    return reinterpret_cast<F>(system_dll_function("cldapi.dll", name));
}

void drop_error_info()
{
    ComPtr<IErrorInfo> info;
    (void)GetErrorInfo(0, info.put());
}

// 520 eight-byte words: the basic information and the file identity that follows it.
constexpr size_t placeholder_buffer_words = 520;

PlaceholderState cloud_placeholder_info(std::string const& path, std::span<uint64_t> buffer)
{
    static auto const get_info = cldapi_function<CfGetPlaceholderInfoFn>("CfGetPlaceholderInfo");
    if (!get_info)
        return PlaceholderState::Unknown;
    UniqueFile const file(CreateFileW(to_wide_nul(path).c_str(), FILE_READ_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file)
        return PlaceholderState::Unknown;
    std::fill(buffer.begin(), buffer.end(), 0);
    DWORD returned = 0;
    HRESULT const hr = get_info(
        file.get(), cf_placeholder_info_basic, buffer.data(), static_cast<DWORD>(buffer.size_bytes()), &returned);
    if (FAILED(hr) && hr != more_data)
        return PlaceholderState::Unknown;
    int32_t in_sync = 0;
    memcpy(&in_sync, reinterpret_cast<char const*>(buffer.data()) + in_sync_state_offset, sizeof in_sync);
    return in_sync == cf_in_sync_state_not_in_sync ? PlaceholderState::NotInSync : PlaceholderState::InSync;
}

// The provider state the shell shows for cloud items: System.StorageProviderState.
constexpr PROPERTYKEY storage_provider_state
    = { { 0xE77E90DF, 0x6271, 0x4F5B, { 0x83, 0x4F, 0x2D, 0xD1, 0xF2, 0x45, 0xDD, 0xA4 } }, 3 };

class WindowsCloudFiles final : public CloudFiles {
public:
    bool library_available() override { return system_dll_available("cldapi.dll"); }
    bool in_sync_root(std::string_view folder) override { return in_cloud_sync_root(folder); }
    void log_mode_once() override { log_placeholder_mode_once(); }
    PlaceholderState placeholder_state(std::string const& path) override
    {
        // One buffer per thread, zeroed for every item.
        thread_local std::vector<uint64_t> t_buffer(placeholder_buffer_words);
        return cloud_placeholder_info(path, t_buffer);
    }
    bool begin_provider_session() override
    {
        if (!t_apartment.emplace().usable()) {
            t_apartment.reset();
            return false;
        }
        return true;
    }
    void end_provider_session() override { t_apartment.reset(); }
    std::optional<uint32_t> provider_state(std::string const& path) override
    {
        ComPtr<IShellItem2> item;
        if (FAILED(SHCreateItemFromParsingName(to_wide_nul(path).c_str(), nullptr, IID_IShellItem2, item.put_void())))
            return std::nullopt;
        ULONG value = 0;
        if (FAILED(item->GetUInt32(storage_provider_state, &value)))
            return std::nullopt;
        return value;
    }

private:
    // The session's apartment, held between its begin and its end on the thread that asks.
    static thread_local std::optional<ComApartment> t_apartment;
};
thread_local std::optional<ComApartment> WindowsCloudFiles::t_apartment;

} // namespace

CloudFiles& windows_cloud_files()
{
    static WindowsCloudFiles s_files;
    return s_files;
}

bool in_cloud_sync_root(std::string_view path)
{
    static auto const get_info = cldapi_function<CfGetSyncRootInfoByPathFn>("CfGetSyncRootInfoByPath");
    if (!get_info)
        return false;
    uint64_t buffer = 0;
    DWORD returned = 0;
    HRESULT const hr = get_info(to_wide_nul(path).c_str(), cf_sync_root_info_basic, &buffer, sizeof buffer, &returned);
    if (SUCCEEDED(hr) || hr == more_data)
        return true;
    drop_error_info();
    return false;
}

std::optional<int8_t> placeholder_compatibility_mode()
{
    using QueryModeFn = char(NTAPI*)();
    auto const query = reinterpret_cast<QueryModeFn>(
        system_dll_function("ntdll.dll", "RtlQueryProcessPlaceholderCompatibilityMode"));
    if (!query)
        return std::nullopt;
    return static_cast<int8_t>(query());
}

void log_placeholder_mode_once()
{
    static OnceCell<bool> s_logged;
    (void)s_logged.get_or_init([] {
        VUMO_LOG_INFO(log_target, "{}", placeholder_mode_line(placeholder_compatibility_mode()));
        return true;
    });
}

std::optional<UniqueFile> open_device_for_query(std::string_view path)
{
    UniqueFile device(CreateFileW(
        to_wide_nul(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!device)
        return std::nullopt;
    return device;
}

bool drive_seek_penalty(std::string_view root)
{
    auto const letter = parse_drive_letter(root);
    if (!letter)
        return false;
    auto const device = open_device_for_query(std::string("\\\\.\\") + *letter + ":");
    if (!device)
        return false;
    struct {
        DWORD property_id;
        DWORD query_type;
        BYTE additional[4];
    } query { 7, 0, {} }; // StorageDeviceSeekPenaltyProperty, PropertyStandardQuery
    struct {
        DWORD version;
        DWORD size;
        BOOLEAN incurs_seek_penalty;
        BYTE padding[3];
    } descriptor {};
    static_assert(sizeof query == 12 && sizeof descriptor == 12);
    DWORD returned = 0;
    constexpr DWORD ioctl_storage_query_property = 0x2D1400;
    BOOL const ok = DeviceIoControl(device->get(), ioctl_storage_query_property, &query, sizeof query, &descriptor,
        sizeof descriptor, &returned, nullptr);
    return ok && returned >= sizeof descriptor && descriptor.incurs_seek_penalty;
}

Result<void> eject_with_shell_verb(std::string_view path)
{
    OleSession const ole;
    auto const failed = [](HRESULT hr) { return com_error(hr); };
    auto const run = [&]() -> Result<void> {
        UniqueCoTaskMemory<ITEMIDLIST_ABSOLUTE> list;
        if (HRESULT const hr = SHParseDisplayName(to_wide_nul(path).c_str(), nullptr, list.put(), 0, nullptr);
            FAILED(hr))
            return failed(hr);
        ComPtr<IShellFolder> parent;
        PCUITEMID_CHILD child = nullptr;
        if (HRESULT const hr = SHBindToParent(list.get(), IID_IShellFolder, parent.put_void(), &child); FAILED(hr))
            return failed(hr);
        ComPtr<IContextMenu> menu;
        if (HRESULT const hr = parent->GetUIObjectOf(nullptr, 1, &child, IID_IContextMenu, nullptr, menu.put_void());
            FAILED(hr))
            return failed(hr);
        UniqueMenu const popup(CreatePopupMenu());
        if (!popup)
            return failed(hresult_from_win32(GetLastError()));
        HRESULT hr = menu->QueryContextMenu(popup.get(), 0, 1, 0x7FFF, CMF_NORMAL);
        if (SUCCEEDED(hr)) {
            CMINVOKECOMMANDINFO invoke {};
            invoke.cbSize = sizeof invoke;
            invoke.lpVerb = "eject";
            invoke.nShow = SW_SHOWNORMAL;
            hr = menu->InvokeCommand(&invoke);
        }
        if (FAILED(hr))
            return failed(hr);
        return {};
    };
    return run();
}

void eject_with_shell_verb(EjectRequest request)
{
    request.outcome.send(eject_with_shell_verb(std::string_view(request.path)));
}

} // namespace vumo
