#include "platform/com_ptr.h"
#include "platform/log.h"
#include "platform/os_error.h"
#include "platform/system_dll.h"
#include "platform/utf.h"
#include "platform/windows/quick_access.h"

#include <windows.h>

#include <objbase.h>
#include <propsys.h>
#include <shobjidl.h>

namespace vumo {

namespace {

constexpr char const* log_target = "vumo_platform::windows::quick_access";

// The bind handler that enumerates a folder's items; MinGW's headers lack it.
constexpr GUID bhid_enum_items = { 0x94F60519, 0x2850, 0x4924, { 0xAA, 0x5A, 0xD1, 0x5E, 0x84, 0x86, 0x80, 0x39 } };

// Looked up at run time: not every propsys.dll has it.
using PSGetPropertyKeyFromNameFn = HRESULT(WINAPI*)(PCWSTR, PROPERTYKEY*);

HRESULT property_key_from_name(wchar_t const* name, PROPERTYKEY* key)
{
    static auto const lookup
        = reinterpret_cast<PSGetPropertyKeyFromNameFn>(system_dll_function("propsys.dll", "PSGetPropertyKeyFromName"));
    if (!lookup)
        return HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
    return lookup(name, key);
}

std::optional<std::vector<std::string>> read_pinned_folders()
{
    PROPERTYKEY is_pinned {};
    if (HRESULT const hr = property_key_from_name(L"System.Home.IsPinned", &is_pinned); FAILED(hr)) {
        VUMO_LOG_DEBUG(log_target, "no System.Home.IsPinned property: {}", OsError { hr, system_message(hr) });
        return std::nullopt;
    }
    ComPtr<IShellItem> home;
    if (FAILED(SHCreateItemFromParsingName(
            L"shell:::{679f85cb-0220-4080-b29b-5540cc05aab6}", nullptr, IID_IShellItem, home.put_void())))
        return std::nullopt;
    ComPtr<IEnumShellItems> items;
    if (FAILED(home->BindToHandler(nullptr, bhid_enum_items, IID_IEnumShellItems, items.put_void())))
        return std::nullopt;

    ComPtr<IShellItem> current;
    return pinned_folders_from([&]() -> std::optional<QuickAccessItem> {
        ULONG fetched = 0;
        if (items->Next(1, current.put(), &fetched) != S_OK || fetched != 1 || !current)
            return std::nullopt;
        SFGAOF attributes = 0;
        if (FAILED(current->GetAttributes(SFGAO_FOLDER | SFGAO_STREAM, &attributes)))
            attributes = 0;
        return QuickAccessItem {
            .folder = (attributes & SFGAO_FOLDER) != 0,
            .stream = (attributes & SFGAO_STREAM) != 0,
            .pinned = [&]() -> std::optional<bool> {
                auto item2 = current.as<IShellItem2>();
                BOOL value = FALSE;
                if (!item2 || FAILED((*item2)->GetBool(is_pinned, &value)))
                    return std::nullopt;
                return value != FALSE;
            },
            .path = [&]() -> std::optional<std::string> {
                UniqueCoTaskMemory<wchar_t> name;
                if (FAILED(current->GetDisplayName(SIGDN_FILESYSPATH, name.put())) || !name)
                    return std::nullopt;
                std::wstring_view const text(name.get());
                std::string path = to_utf8(text);
                bool const valid = to_wtf8(text) == path;
                if (!valid)
                    return std::nullopt;
                return path;
            },
        };
    });
}

} // namespace

std::optional<std::vector<std::string>> quick_access_pinned_folders()
{
    ComApartment const apartment;
    if (!apartment.usable())
        return std::nullopt;
    return read_pinned_folders();
}

} // namespace vumo
