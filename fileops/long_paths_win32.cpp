#include "core/fs/local_paths.h"
#include "core/location/location.h"
#include "fileops/long_paths.h"
#include "platform/com_ptr.h"
#include "platform/utf.h"
#include "platform/windows/system_facts.h"

#include <windows.h>

#include <shlobj.h>

namespace vumo::fileops {

ShortNameQuery system_short_names()
{
    return [](std::string_view path) { return short_path_name(path); };
}

std::string long_path_name(std::string_view path)
{
    std::wstring const verbatim = to_wide_nul(to_verbatim_path(path));
    constexpr DWORD capacity = 32768;
    std::wstring buffer(capacity, L'\0');
    DWORD const length = GetLongPathNameW(verbatim.c_str(), buffer.data(), capacity);
    if (length == 0 || length >= capacity)
        return std::string(path);
    buffer.resize(length);
    return core::strip_verbatim_prefix(to_wtf8(buffer));
}

_ITEMIDLIST* item_id_list_for_path(std::string_view path)
{
    auto const steps = item_id_list_steps(path);
    if (!steps)
        return nullptr;
    std::string const& ancestor = steps->ancestor;
    std::vector<std::string> const& rest = steps->names;
    PIDLIST_ABSOLUTE absolute = nullptr;
    if (FAILED(SHParseDisplayName(to_wide_nul(ancestor).c_str(), nullptr, &absolute, 0, nullptr)) || !absolute)
        return nullptr;
    if (rest.empty())
        return absolute;

    ComPtr<IShellFolder> desktop;
    ComPtr<IShellFolder> folder;
    if (FAILED(SHGetDesktopFolder(desktop.put()))
        || FAILED(desktop->BindToObject(absolute, nullptr, IID_IShellFolder, reinterpret_cast<void**>(folder.put())))) {
        ILFree(absolute);
        return nullptr;
    }
    for (size_t i = 0; i < rest.size(); ++i) {
        std::wstring name = to_wide_nul(rest[i]);
        PIDLIST_RELATIVE relative = nullptr;
        if (FAILED(folder->ParseDisplayName(nullptr, nullptr, name.data(), nullptr, &relative, nullptr)) || !relative) {
            ILFree(absolute);
            return nullptr;
        }
        PIDLIST_ABSOLUTE joined = ILCombine(absolute, relative);
        ILFree(absolute);
        absolute = joined;
        if (!absolute) {
            ILFree(relative);
            return nullptr;
        }
        if (i + 1 < rest.size()) {
            ComPtr<IShellFolder> next;
            HRESULT const bound
                = folder->BindToObject(relative, nullptr, IID_IShellFolder, reinterpret_cast<void**>(next.put()));
            ILFree(relative);
            if (FAILED(bound)) {
                ILFree(absolute);
                return nullptr;
            }
            folder = std::move(next);
        } else {
            ILFree(relative);
        }
    }
    return absolute;
}

} // namespace vumo::fileops
