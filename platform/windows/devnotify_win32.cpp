#include "platform/environment.h"
#include "platform/error.h"
#include "platform/handle.h"
#include "platform/log.h"
#include "platform/os_error.h"
#include "platform/utf.h"
#include "platform/windows/devnotify.h"

#include <windows.h>

#include <dbt.h>
#include <shlobj.h>

#include <cstring>
#include <memory>

namespace vumo {

namespace {

constexpr char const* log_target = "vumo_platform::windows::devnotify";
constexpr UINT shell_notice_message = WM_APP + 1;
// The Windows Portable Devices interface class.
constexpr GUID portable_device_class
    = { 0x6AC27878, 0xA6FA, 0x4155, { 0xBA, 0x85, 0xF9, 0x8F, 0x49, 0x1D, 0x4F, 0x33 } };

std::string last_error_text()
{
    int32_t const code = hresult_from_win32(GetLastError());
    return log_text_for_os_error(code, system_message(code));
}

// The thread's table, reached by the window procedure. A message that arrives while the table is
// in use (a call inside it dispatched another message) is answered without being handled.
struct TableSlot {
    std::unique_ptr<VolumeWatchTable> table;
    bool in_use = false;
};
// A pointer, not an object: this runtime runs thread_local destructors twice (see thread_win32).
thread_local TableSlot* t_slot = nullptr;

class TableUse {
public:
    TableUse()
    {
        if (t_slot && t_slot->table && !t_slot->in_use) {
            t_slot->in_use = true;
            m_table = t_slot->table.get();
        }
    }
    ~TableUse()
    {
        if (m_table)
            t_slot->in_use = false;
    }
    TableUse(TableUse const&) = delete;
    TableUse& operator=(TableUse const&) = delete;
    VolumeWatchTable* get() const { return m_table; }

private:
    VolumeWatchTable* m_table = nullptr;
};

std::optional<VolumeHandles> open_volume_watch(HWND window, char letter)
{
    std::wstring const root { static_cast<wchar_t>(letter), L':', L'\\' };
    UniqueFile handle(CreateFileW(root.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle)
        return std::nullopt;
    DEV_BROADCAST_HANDLE filter {};
    filter.dbch_size = sizeof filter;
    filter.dbch_devicetype = DBT_DEVTYP_HANDLE;
    filter.dbch_handle = handle.get();
    HDEVNOTIFY const registration = RegisterDeviceNotificationW(window, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
    if (!registration) {
        VUMO_LOG_INFO(log_target, "{}: not registered for removal notices: {}", letter, last_error_text());
        return std::nullopt;
    }
    return VolumeHandles { registration, handle.release() };
}

std::optional<std::string> path_of(PCIDLIST_ABSOLUTE list)
{
    if (!list)
        return std::nullopt;
    wchar_t buffer[MAX_PATH] {};
    if (!SHGetPathFromIDListW(list, buffer))
        return std::nullopt;
    return to_utf8(std::wstring_view(buffer, wcsnlen(buffer, MAX_PATH)));
}

std::optional<VolumeEvent> handle_event(WPARAM wparam, DEV_BROADCAST_HANDLE const& header)
{
    switch (wparam) {
    case DBT_DEVICEQUERYREMOVE:
        return VolumeEvent::QueryRemove;
    case DBT_DEVICEQUERYREMOVEFAILED:
        return VolumeEvent::QueryRemoveFailed;
    case DBT_DEVICEREMOVEPENDING:
    case DBT_DEVICEREMOVECOMPLETE:
        return VolumeEvent::Removed;
    case DBT_CUSTOMEVENT: {
        DeviceGuid guid;
        static_assert(sizeof guid == sizeof header.dbch_eventguid);
        std::memcpy(guid.data(), &header.dbch_eventguid, sizeof guid);
        return volume_event_for_custom_guid(guid);
    }
    default:
        return std::nullopt;
    }
}

LRESULT on_device_change(WPARAM wparam, LPARAM lparam)
{
    if (wparam > 0xFFFFFFFFu || lparam == 0)
        return TRUE;
    TableUse use;
    VolumeWatchTable* const table = use.get();
    if (!table)
        return TRUE;
    auto const* header = reinterpret_cast<DEV_BROADCAST_HDR const*>(lparam);
    switch (header->dbch_devicetype) {
    case DBT_DEVTYP_VOLUME: {
        auto const* volume = reinterpret_cast<DEV_BROADCAST_VOLUME const*>(lparam);
        if (wparam != DBT_DEVICEARRIVAL && wparam != DBT_DEVICEREMOVECOMPLETE)
            break;
        for (int i = 0; i < 26; ++i) {
            if ((volume->dbcv_unitmask & (1u << i)) == 0)
                continue;
            char const letter = static_cast<char>('A' + i);
            if (wparam == DBT_DEVICEARRIVAL)
                table->watch_drive(letter);
            else
                table->on_volume_event(letter, VolumeEvent::Removed);
        }
        table->send(DrivesChanged {});
        break;
    }
    case DBT_DEVTYP_DEVICEINTERFACE:
        if (wparam == DBT_DEVICEARRIVAL || wparam == DBT_DEVICEREMOVECOMPLETE)
            table->send(PortableDevicesChanged {});
        break;
    case DBT_DEVTYP_HANDLE: {
        auto const* handle = reinterpret_cast<DEV_BROADCAST_HANDLE const*>(lparam);
        auto const event = handle_event(wparam, *handle);
        if (!event)
            break;
        if (auto const letter = table->letter_of_registration(handle->dbch_hdevnotify))
            table->on_volume_event(*letter, *event);
        break;
    }
    default:
        break;
    }
    // No removal is ever refused.
    return TRUE;
}

LRESULT on_shell_notice(WPARAM wparam, LPARAM lparam)
{
    PIDLIST_ABSOLUTE* lists = nullptr;
    LONG event = 0;
    HANDLE const lock
        = SHChangeNotification_Lock(reinterpret_cast<HANDLE>(wparam), static_cast<DWORD>(lparam), &lists, &event);
    if (!lock)
        return 0;
    auto from = path_of(lists ? lists[0] : nullptr);
    auto to = path_of(lists ? lists[1] : nullptr);
    if (from && to && t_slot && t_slot->table)
        t_slot->table->send(FolderRenamed { std::move(*from), std::move(*to) });
    SHChangeNotification_Unlock(lock);
    return 0;
}

LRESULT CALLBACK device_notify_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_DEVICECHANGE)
        return on_device_change(wparam, lparam);
    if (message == shell_notice_message)
        return on_shell_notice(wparam, lparam);
    return DefWindowProcW(window, message, wparam, lparam);
}

} // namespace

void device_notify_thread(DeviceNotifyContext context)
{
    HINSTANCE const module = GetModuleHandleW(nullptr);
    WNDCLASSEXW window_class {};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = device_notify_wndproc;
    window_class.hInstance = module;
    window_class.lpszClassName = device_notify_window_class;
    // A class left registered by an earlier run of this thread is as good as a new one.
    bool const registered = RegisterClassExW(&window_class) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    HWND const window = registered ? CreateWindowExW(WS_EX_TOOLWINDOW, device_notify_window_class,
                            L"Vumo device notifications", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, module, nullptr)
                                   : nullptr;
    if (!window) {
        VUMO_LOG_WARN(log_target, "removal notices unavailable: {}", last_error_text());
        return;
    }

    auto const system_drive = environment_variable("SystemDrive");
    VolumeWatchSystem system {
        .drive_type =
            [](char letter) {
                return drive_type(std::string { letter, ':', '\\' });
            },
        .open = [window](char letter) { return open_volume_watch(window, letter); },
        .close_root = [](void* root) { UniqueFile closing(static_cast<HANDLE>(root)); },
        .unregister = [](void* registration) { UnregisterDeviceNotification(static_cast<HDEVNOTIFY>(registration)); },
    };
    auto table = std::make_unique<VolumeWatchTable>(
        std::move(system), std::move(context.registry), std::move(context.notices), system_drive_letter(system_drive));
    DWORD const drives = GetLogicalDrives();
    for (int i = 0; i < 26; ++i) {
        if (drives & (1u << i))
            table->watch_drive(static_cast<char>('A' + i));
    }
    VUMO_LOG_INFO(log_target, "watching {} drives for removal", table->size());

    DEV_BROADCAST_DEVICEINTERFACE_W devices {};
    devices.dbcc_size = sizeof devices;
    devices.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    devices.dbcc_classguid = portable_device_class;
    HDEVNOTIFY const device_registration = RegisterDeviceNotificationW(window, &devices, DEVICE_NOTIFY_WINDOW_HANDLE);
    if (!device_registration)
        VUMO_LOG_INFO(log_target, "portable devices: no plug-in notices: {}", last_error_text());

    TableSlot slot;
    slot.table = std::move(table);
    t_slot = &slot;

    SHChangeNotifyEntry entry { nullptr, TRUE };
    ULONG const shell_registration = SHChangeNotifyRegister(
        window, SHCNRF_ShellLevel | SHCNRF_NewDelivery, SHCNE_RENAMEFOLDER, shell_notice_message, 1, &entry);
    if (!shell_registration)
        VUMO_LOG_INFO(log_target, "folder renames: no shell notices");

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
        DispatchMessageW(&message);

    // Only tests end the loop; the program's thread lives as long as the process.
    if (shell_registration)
        SHChangeNotifyDeregister(shell_registration);
    if (device_registration)
        UnregisterDeviceNotification(device_registration);
    t_slot = nullptr;
    slot.table.reset();
    DestroyWindow(window);
}

} // namespace vumo
