#include "app/settings/legacy_tools.h"
#include "platform/com_ptr.h"
#include "platform/environment.h"
#include "platform/handle.h"
#include "platform/utf.h"

#include <windows.h>

#include <objbase.h>
#include <shlobj.h>

#include <vector>

namespace vumo::app {

namespace {

// A shortcut's target may be a long path: the buffer takes the longest path Windows knows.
constexpr int shortcut_target_units = 32'768;

std::optional<ShortcutTarget> read_shortcut(std::string_view path)
{
    ComPtr<IShellLinkW> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.put_void())))
        return std::nullopt;
    auto file = link.as<IPersistFile>();
    if (!file || FAILED((*file)->Load(to_wide_nul(path).c_str(), 0)))
        return std::nullopt;
    std::vector<wchar_t> target(shortcut_target_units, L'\0');
    WIN32_FIND_DATAW data {};
    if (FAILED(link->GetPath(target.data(), shortcut_target_units, &data, 0)) || target[0] == L'\0')
        return std::nullopt;
    return ShortcutTarget { to_wtf8(target.data()), (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 };
}

class SystemProbe final : public LegacyToolProbe {
public:
    std::optional<std::string> environment(std::string_view name) const override { return environment_variable(name); }

    bool is_file(std::string_view path) const override
    {
        // Opened rather than asked for its attributes, so that a link counts as what it points at.
        UniqueFile file(
            CreateFileW(to_wide_nul(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        BY_HANDLE_FILE_INFORMATION information {};
        return file && GetFileInformationByHandle(file.get(), &information)
            && !(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    }

    std::optional<std::string> registry_string(
        RegistryRoot root, std::string_view key, std::string_view value) const override
    {
        HKEY opened = nullptr;
        if (RegOpenKeyExW(root == RegistryRoot::CurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE,
                to_wide_nul(key).c_str(), 0, KEY_QUERY_VALUE, &opened)
            != ERROR_SUCCESS)
            return std::nullopt;
        UniqueRegistryKey owned(opened);
        auto const name = to_wide_nul(value);
        DWORD type = 0;
        DWORD bytes = 0;
        if (RegQueryValueExW(owned.get(), name.c_str(), nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS
            || (type != REG_SZ && type != REG_EXPAND_SZ))
            return std::nullopt;
        std::wstring text(bytes / sizeof(wchar_t) + 1, L'\0');
        if (RegQueryValueExW(owned.get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &bytes)
            != ERROR_SUCCESS)
            return std::nullopt;
        // The stored text need not end with a NUL, or may hold one early.
        text.resize(wcsnlen(text.c_str(), bytes / sizeof(wchar_t)));
        if (text.empty())
            return std::nullopt;
        return to_wtf8(text);
    }

    std::optional<ShortcutTarget> shortcut(std::string_view path) const override { return resolve_shortcut(path); }
};

} // namespace

std::optional<ShortcutTarget> resolve_shortcut(std::string_view path)
{
    // A thread that runs COM multi-threaded can create the link object all the same.
    ComApartment const com;
    if (!com.usable())
        return std::nullopt;
    return read_shortcut(path);
}

LegacyToolProbe const& system_legacy_tool_probe()
{
    static SystemProbe const probe;
    return probe;
}

} // namespace vumo::app
