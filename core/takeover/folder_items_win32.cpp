#include "core/entry.h"
#include "core/fs/internal/directory_calls_win32.h"
#include "core/takeover/folder_items.h"

#include <windows.h>

namespace vumo::core {

Entry entry_from_dir_entry(WIN32_FIND_DATAW const& data)
{
    // The plain enumeration always gives both times.
    return entry_from_find_data(data, false);
}

} // namespace vumo::core
