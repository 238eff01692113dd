#include "app/platform/pointer_and_recent.h"

#include "app/app_error.h"
#include "app/platform/shell_lookups.h"
#include "app/settings/legacy_tools.h"
#include "core/fs/io_error.h"
#include "platform/handle.h"
#include "platform/utf.h"

#include <windows.h>

#include <knownfolders.h>

#include <vector>

namespace vumo::app {

namespace {

HWND top_level_under_pointer(POINT& point)
{
    if (!GetCursorPos(&point))
        return nullptr;
    HWND const under = WindowFromPoint(point);
    return under ? GetAncestor(under, GA_ROOT) : nullptr;
}

AppError io_error(DWORD code) { return AppError::Io { core::IoError::from_os_code(static_cast<int32_t>(code)) }; }

} // namespace

bool pointer_over_other_window(void* window)
{
    if (!window)
        return false;
    POINT point {};
    HWND const top = top_level_under_pointer(point);
    return top && top != static_cast<HWND>(window);
}

bool escape_key_down() { return GetAsyncKeyState(VK_ESCAPE) != 0; }

std::optional<PointerSpot> window_under_pointer()
{
    POINT point {};
    HWND const top = top_level_under_pointer(point);
    if (!top || !ScreenToClient(top, &point))
        return std::nullopt;
    return PointerSpot { top, int32_t(point.x), int32_t(point.y) };
}

Result<void, AppError> forget_recent_item(std::string_view path)
{
    auto const recent = known_folder_path(&FOLDERID_Recent);
    if (!recent)
        return {};
    WIN32_FIND_DATAW found {};
    UniqueFind find(FindFirstFileExW(
        to_wide_nul(*recent + "\\*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0));
    if (!find) {
        DWORD const code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND)
            return {};
        return io_error(code);
    }
    std::vector<std::string> matching;
    do {
        std::string const name = to_wtf8(found.cFileName);
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY || !is_recent_shortcut_name(name))
            continue;
        std::string const shortcut = *recent + "\\" + name;
        auto const target = resolve_shortcut(shortcut);
        if (target && recent_target_is(target->path, path))
            matching.push_back(shortcut);
    } while (FindNextFileW(find.get(), &found));
    if (DWORD const code = GetLastError(); code != ERROR_NO_MORE_FILES)
        return io_error(code);
    for (auto const& shortcut : matching) {
        if (!DeleteFileW(to_wide_nul(shortcut).c_str()))
            return io_error(GetLastError());
    }
    return {};
}

} // namespace vumo::app
