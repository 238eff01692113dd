#include "platform/com_ptr.h"
#include "platform/error.h"
#include "platform/handle.h"
#include "platform/system_dll.h"
#include "platform/utf.h"
#include "platform/windows/system_facts.h"

#include <windows.h>

#include <objbase.h>
#include <shellapi.h>

namespace vumo {

std::optional<WindowsVersion> windows_version()
{
    using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
    static auto const get_version
        = reinterpret_cast<RtlGetVersionFn>(system_dll_function("ntdll.dll", "RtlGetVersion"));
    OSVERSIONINFOW info {};
    info.dwOSVersionInfoSize = sizeof info;
    if (!get_version || get_version(&info) < 0)
        return std::nullopt;
    return WindowsVersion { info.dwMajorVersion, info.dwMinorVersion, info.dwBuildNumber };
}

bool is_windows_11()
{
    auto const version = windows_version();
    return is_windows_11_version(version.has_value(), version ? version->major : 0, version ? version->build : 0);
}

std::chrono::milliseconds mouse_hover_time()
{
    UINT value = 0;
    if (!SystemParametersInfoW(SPI_GETMOUSEHOVERTIME, 0, &value, 0))
        return hover_time_or_default(std::nullopt);
    return hover_time_or_default(value);
}

DriveType drive_type(std::string_view root)
{
    UINT const type = GetDriveTypeW(to_wide_nul(root).c_str());
    return type <= DRIVE_RAMDISK ? static_cast<DriveType>(type) : DriveType::Unknown;
}

std::optional<std::string> next_drive_root(DriveIterator& iterator) { return next_drive_root(iterator, drive_type); }

std::vector<std::string> list_registry_subkeys(HKEY root, std::string_view path)
{
    std::vector<std::string> names;
    UniqueRegistryKey key;
    if (RegOpenKeyExW(root, to_wide_nul(path).c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS)
        return names;
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        DWORD length = 256;
        if (RegEnumKeyExW(key.get(), index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.push_back(to_utf8(std::wstring_view(name, length)));
    }
    return names;
}

bool collect_app_windows(HWND window, std::vector<HWND>& list)
{
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process != GetCurrentProcessId())
        return true;
    wchar_t name[64];
    int const length = GetClassNameW(window, name, 64);
    if (length > 0 && std::wstring_view(name, static_cast<size_t>(length)) == app_window_class)
        list.push_back(window);
    return true;
}

std::vector<HWND> app_windows()
{
    std::vector<HWND> list;
    EnumWindows(
        [](HWND window, LPARAM context) -> BOOL {
            return collect_app_windows(window, *reinterpret_cast<std::vector<HWND>*>(context));
        },
        reinterpret_cast<LPARAM>(&list));
    return list;
}

std::optional<std::string> short_path_name(std::string_view path)
{
    std::wstring const verbatim = to_wide_nul(path.empty() ? std::string() : to_verbatim_path(path));
    constexpr DWORD capacity = 32768;
    std::wstring buffer(capacity, L'\0');
    DWORD const length = GetShortPathNameW(verbatim.c_str(), buffer.data(), capacity);
    if (length == 0 || length > capacity - 1)
        return std::nullopt;
    buffer.resize(length);
    std::string shortened = strip_verbatim_prefix(to_utf8(buffer));
    if (shortened.size() >= path.size())
        return std::nullopt;
    return shortened;
}

Result<uint32_t, ElevatedRunError> run_elevated(std::string_view program, std::string_view parameters)
{
    std::wstring const program_w = to_wide_nul(program);
    std::wstring const parameters_w = to_wide_nul(parameters);
    SHELLEXECUTEINFOW info {};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC;
    info.lpVerb = L"runas";
    info.lpFile = program_w.c_str();
    info.lpParameters = parameters_w.c_str();
    info.nShow = SW_HIDE;
    BOOL launched;
    DWORD launch_error = 0;
    {
        ComApartment const apartment;
        launched = ShellExecuteExW(&info);
        if (!launched)
            launch_error = GetLastError();
    }
    if (!launched) {
        int32_t const code = hresult_from_win32(launch_error);
        return std::unexpected(ElevatedRunError::Launch { OsError { code, system_message(code) } });
    }
    if (!info.hProcess || info.hProcess == INVALID_HANDLE_VALUE)
        return std::unexpected(ElevatedRunError::NoProcess {});
    UniqueKernelHandle const process(info.hProcess);
    if (WaitForSingleObject(process.get(), 120000) != WAIT_OBJECT_0)
        return std::unexpected(ElevatedRunError::TimedOut {});
    DWORD exit_code = 0;
    if (!GetExitCodeProcess(process.get(), &exit_code))
        return std::unexpected(ElevatedRunError::TimedOut {});
    return exit_code;
}

} // namespace vumo
