#include "platform/com_ptr.h"
#include "platform/handle.h"
#include "platform/log.h"
#include "platform/os_error.h"
#include "platform/system_dll.h"
#include "platform/utf.h"
#include "platform/windows/app_id.h"
#include "platform/windows/string_property.h"

#include <windows.h>

#include <objbase.h>
#include <propidl.h>
#include <propsys.h>
#include <shobjidl.h>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace vumo::windows {

namespace {

constexpr char const* log_target = "vumo_platform::windows::app_id";

// The AppUserModel property set.
constexpr GUID app_user_model_format
    = { 0x9F4C2855, 0x9F79, 0x4B39, { 0xA8, 0xD0, 0xE1, 0xD4, 0x2D, 0xE1, 0xD5, 0xF3 } };
constexpr PROPERTYKEY key_id = { app_user_model_format, 5 };
constexpr PROPERTYKEY key_relaunch_command = { app_user_model_format, 2 };
constexpr PROPERTYKEY key_relaunch_name = { app_user_model_format, 4 };
constexpr PROPERTYKEY key_relaunch_icon = { app_user_model_format, 3 };
constexpr PROPERTYKEY window_keys[] = { key_id, key_relaunch_command, key_relaunch_name, key_relaunch_icon };

std::mutex identity_lock;
std::vector<WindowHandle> identity_list;

std::atomic<testing::PropertyStoreSource> store_source = nullptr;

std::string hex(WindowHandle window) { return fmt::format("{:#x}", reinterpret_cast<uintptr_t>(window)); }

std::string error_text(HRESULT hr) { return OsError { hr, hr ? system_message(hr) : std::string() }.to_string(); }

using GetStoreForWindow = HRESULT(WINAPI*)(HWND, REFIID, void**);

IPropertyStore* system_property_store(WindowHandle window, HRESULT& hr)
{
    // Loaded at run time: not every shell32 has it.
    static auto const get
        = reinterpret_cast<GetStoreForWindow>(system_dll_function("shell32.dll", "SHGetPropertyStoreForWindow"));
    if (!get) {
        hr = E_NOTIMPL;
        return nullptr;
    }
    IPropertyStore* store = nullptr;
    hr = get(window, IID_IPropertyStore, reinterpret_cast<void**>(&store));
    return SUCCEEDED(hr) ? store : nullptr;
}

} // namespace

IPropertyStore* window_property_store(WindowHandle window)
{
    HRESULT hr = E_FAIL;
    IPropertyStore* store = nullptr;
    if (auto const source = store_source.load())
        store = source(window);
    else
        store = system_property_store(window, hr);
    if (!store)
        VUMO_LOG_DEBUG(log_target, "no property store for window {}: {}", hex(window), error_text(hr));
    return store;
}

void set_window_app_id(WindowHandle window, std::string_view app_id, std::string_view exe_path)
{
    auto const store = ComPtr<IPropertyStore>::adopt(window_property_store(window));
    if (!store)
        return;
    std::string const values[] = {
        std::string(app_id),
        "\"" + std::string(exe_path) + "\"",
        "Vumo",
        std::string(exe_path) + ",0",
    };
    for (size_t i = 0; i < std::size(window_keys); ++i) {
        StringProperty const value(values[i]);
        HRESULT const hr = value.empty() ? E_OUTOFMEMORY : store->SetValue(window_keys[i], value.get());
        if (FAILED(hr))
            VUMO_LOG_DEBUG(log_target, "window {} keeps no taskbar property: {}", hex(window), error_text(hr));
    }
    {
        std::lock_guard guard(identity_lock);
        if (std::find(identity_list.begin(), identity_list.end(), window) == identity_list.end())
            identity_list.push_back(window);
    }
}

void clear_window_app_id(WindowHandle window)
{
    {
        std::lock_guard guard(identity_lock);
        auto const found = std::find(identity_list.begin(), identity_list.end(), window);
        if (found == identity_list.end())
            return;
        *found = identity_list.back();
        identity_list.pop_back();
    }
    auto const store = ComPtr<IPropertyStore>::adopt(window_property_store(window));
    if (!store)
        return;
    for (auto const& key : window_keys) {
        PROPVARIANT empty;
        PropVariantInit(&empty);
        HRESULT const hr = store->SetValue(key, empty);
        if (FAILED(hr))
            VUMO_LOG_DEBUG(log_target, "window {}: taskbar property not taken off: {}", hex(window), error_text(hr));
    }
}

bool window_has_app_id(WindowHandle window)
{
    std::lock_guard guard(identity_lock);
    return std::find(identity_list.begin(), identity_list.end(), window) != identity_list.end();
}

Result<void> set_shortcut_app_id(IShellLinkW* link, std::string_view app_id)
{
    auto failure = [](HRESULT hr) { return com_error(hr); };
    ComPtr<IPropertyStore> store;
    HRESULT hr = link ? link->QueryInterface(IID_IPropertyStore, store.put_void()) : E_POINTER;
    if (FAILED(hr) || !store)
        return failure(FAILED(hr) ? hr : E_NOINTERFACE);
    StringProperty const value(app_id);
    hr = value.empty() ? E_OUTOFMEMORY : store->SetValue(key_id, value.get());
    if (SUCCEEDED(hr))
        hr = store->Commit();
    if (FAILED(hr))
        return failure(hr);
    return {};
}

std::vector<std::string> collect_folder_files(std::string_view folder, bool recurse)
{
    struct Pending {
        std::string path;
        int depth;
    };
    std::vector<Pending> stack = { { std::string(folder), 0 } };
    std::vector<std::string> found;
    while (!stack.empty()) {
        Pending const current = std::move(stack.back());
        stack.pop_back();
        std::string pattern = current.path;
        if (!pattern.ends_with('\\') && !pattern.ends_with('/'))
            pattern += '\\';
        WIN32_FIND_DATAW data;
        UniqueFind find(FindFirstFileW(to_wide_nul(pattern + "*").c_str(), &data));
        if (!find)
            continue;
        do {
            std::wstring_view const name = data.cFileName;
            if (name == L"." || name == L"..")
                continue;
            bool const reparse = data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT;
            if (reparse && IsReparseTagNameSurrogate(data.dwReserved0))
                continue;
            std::string const path = pattern + to_wtf8(name);
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                if (recurse && current.depth < 2)
                    stack.push_back({ path, current.depth + 1 });
                continue;
            }
            size_t const dot = name.rfind(L'.');
            if (dot != std::wstring_view::npos
                && CompareStringOrdinal(name.data() + dot + 1, -1, L"lnk", -1, TRUE) == CSTR_EQUAL)
                found.push_back(path);
        } while (FindNextFileW(find.get(), &data));
    }
    std::sort(
        found.begin(), found.end(), [](std::string const& a, std::string const& b) { return path_order_less(a, b); });
    return found;
}

namespace testing {
void set_property_store_source(PropertyStoreSource source) { store_source = source; }
} // namespace testing

} // namespace vumo::windows
