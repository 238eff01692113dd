#include "fileops/long_paths.h"
#include "fileops/shell_notify.h"
#include "platform/system_dll.h"
#include "platform/utf.h"

#include <windows.h>

#include <shlobj.h>

namespace vumo::fileops {

void send_shell_change_notify(ShellChange const& change)
{
    if (auto const notifier = shell_notifier_for_testing()) {
        notifier->change(change);
        return;
    }
    std::wstring const first = to_wide_nul(shorten_long_path(change.path));
    std::wstring second;
    if (change.to)
        second = to_wide_nul(shorten_long_path(*change.to));
    SHChangeNotify(static_cast<LONG>(shell_event_value(change.event)), SHCNF_PATHW | SHCNF_FLUSHNOWAIT, first.c_str(),
        change.to ? second.c_str() : nullptr);
}

void refresh_recycle_bin_icon()
{
    if (auto const notifier = shell_notifier_for_testing()) {
        if (notifier->recycle_bin_icon)
            notifier->recycle_bin_icon();
        return;
    }
    // Not in the SDK headers this build uses; shell32 exports it by name.
    using UpdateIcon = void(WINAPI*)();
    if (auto const update = reinterpret_cast<UpdateIcon>(system_dll_function("shell32.dll", "SHUpdateRecycleBinIcon")))
        update();
}

} // namespace vumo::fileops
