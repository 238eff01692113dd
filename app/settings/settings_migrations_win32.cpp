#include "app/settings/settings_migrations.h"
#include "platform/com_ptr.h"
#include "platform/environment.h"
#include "platform/handle.h"
#include "platform/utf.h"

#include <windows.h>

#include <objbase.h>
#include <shlobj.h>

#include <array>
#include <string>
#include <vector>

namespace vumo::app {

namespace {

struct ToolNames {
    wchar_t const* folder; // the folder its installer makes
    wchar_t const* executable;
    wchar_t const* scoop_app;
    wchar_t const* display_name; // what its uninstall entry is called
};

ToolNames names_of(LegacyTool tool)
{
    if (tool == LegacyTool::TeraCopy)
        return { L"TeraCopy", L"TeraCopy.exe", L"teracopy", L"TeraCopy" };
    return { L"QuickLook", L"QuickLook.exe", L"quicklook", L"QuickLook" };
}

bool is_file(std::wstring const& path)
{
    auto attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring joined(std::wstring folder, std::wstring_view name)
{
    if (!folder.empty() && folder.back() != L'\\')
        folder.push_back(L'\\');
    folder.append(name);
    return folder;
}

std::optional<std::wstring> registry_text(HKEY key, wchar_t const* value)
{
    DWORD bytes = 0;
    if (RegGetValueW(key, nullptr, value, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ, nullptr, nullptr, &bytes)
        != ERROR_SUCCESS)
        return std::nullopt;
    std::wstring text(bytes / sizeof(wchar_t), L'\0');
    if (RegGetValueW(key, nullptr, value, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ, nullptr, text.data(), &bytes)
        != ERROR_SUCCESS)
        return std::nullopt;
    text.resize(wcsnlen(text.c_str(), text.size()));
    return text;
}

// The InstallLocation of an uninstall entry whose display name begins with the tool's name.
std::optional<std::wstring> from_uninstall_keys(ToolNames const& names)
{
    struct Root {
        HKEY root;
        REGSAM view;
    };
    static Root const roots[] = {
        { HKEY_CURRENT_USER, 0 },
        { HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY },
        { HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY },
    };
    for (auto const& root : roots) {
        HKEY opened = nullptr;
        if (RegOpenKeyExW(
                root.root, L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall", 0, KEY_READ | root.view, &opened)
            != ERROR_SUCCESS)
            continue;
        UniqueRegistryKey uninstall(opened);
        for (DWORD index = 0;; ++index) {
            std::array<wchar_t, 256> name {};
            DWORD length = static_cast<DWORD>(name.size());
            auto status
                = RegEnumKeyExW(uninstall.get(), index, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
            if (status == ERROR_NO_MORE_ITEMS)
                break;
            if (status != ERROR_SUCCESS)
                continue;
            HKEY entry_key = nullptr;
            if (RegOpenKeyExW(uninstall.get(), name.data(), 0, KEY_READ | root.view, &entry_key) != ERROR_SUCCESS)
                continue;
            UniqueRegistryKey entry(entry_key);
            auto display = registry_text(entry.get(), L"DisplayName");
            if (!display || !display->starts_with(names.display_name))
                continue;
            auto location = registry_text(entry.get(), L"InstallLocation");
            if (!location || location->empty())
                continue;
            // Some installers quote the folder.
            if (location->size() >= 2 && location->front() == L'"' && location->back() == L'"')
                *location = location->substr(1, location->size() - 2);
            auto candidate = joined(*location, names.executable);
            if (is_file(candidate))
                return candidate;
        }
    }
    return std::nullopt;
}

// The target of a shortcut in the user's Startup folder that points at the tool.
std::optional<std::wstring> from_startup_shortcuts(ToolNames const& names)
{
    auto app_data = environment_variable_wide("APPDATA");
    if (!app_data)
        return std::nullopt;
    auto folder = joined(*app_data, L"Microsoft\\Windows\\Start Menu\\Programs\\Startup");
    WIN32_FIND_DATAW data {};
    UniqueFind find(FindFirstFileW(joined(folder, L"*.lnk").c_str(), &data));
    if (!find)
        return std::nullopt;
    // This runs on the loading thread, which has no apartment of its own yet.
    bool const initialised = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    std::optional<std::wstring> found;
    do {
        ComPtr<IShellLinkW> link;
        if (FAILED(CoCreateInstance(
                CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, reinterpret_cast<void**>(link.put()))))
            break;
        auto file = link.as<IPersistFile>();
        if (!file || FAILED((*file)->Load(joined(folder, data.cFileName).c_str(), STGM_READ)))
            continue;
        std::array<wchar_t, MAX_PATH> target {};
        if (FAILED(link->GetPath(target.data(), static_cast<int>(target.size()), nullptr, 0)))
            continue;
        std::wstring path(target.data());
        auto slash = path.find_last_of(L'\\');
        auto leaf = slash == std::wstring::npos ? path : path.substr(slash + 1);
        if (CompareStringOrdinal(leaf.c_str(), -1, names.executable, -1, TRUE) == CSTR_EQUAL && is_file(path)) {
            found = path;
            break;
        }
    } while (FindNextFileW(find.get(), &data));
    if (initialised)
        CoUninitialize();
    return found;
}

} // namespace

std::optional<std::string> find_legacy_tool(LegacyTool tool)
{
    auto const names = names_of(tool);
    std::vector<std::wstring> candidates;
    for (char const* variable : { "ProgramFiles", "ProgramFiles(x86)", "ProgramW6432" }) {
        if (auto folder = environment_variable_wide(variable))
            candidates.push_back(joined(joined(*folder, names.folder), names.executable));
    }
    if (auto local = environment_variable_wide("LOCALAPPDATA"))
        candidates.push_back(joined(joined(joined(*local, L"Programs"), names.folder), names.executable));
    auto scoop = environment_variable_wide("SCOOP");
    if (!scoop) {
        if (auto profile = environment_variable_wide("USERPROFILE"))
            scoop = joined(*profile, L"scoop");
    }
    if (scoop)
        candidates.push_back(
            joined(joined(joined(joined(*scoop, L"apps"), names.scoop_app), L"current"), names.executable));
    for (auto const& candidate : candidates) {
        if (is_file(candidate))
            return to_wtf8(candidate);
    }
    if (auto found = from_uninstall_keys(names))
        return to_wtf8(*found);
    if (auto found = from_startup_shortcuts(names))
        return to_wtf8(*found);
    return std::nullopt;
}

} // namespace vumo::app
