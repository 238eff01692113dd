#include "core/fs/folder_items.h"
#include "core/fs/internal/directory_calls_win32.h"
#include "core/model/entry.h"

#include <windows.h>

namespace vumo::core {

Entry entry_from_dir_entry(WIN32_FIND_DATAW const& data)
{
    // The plain enumeration always gives both times.
    return entry_from_find_data(data, false);
}

} // namespace vumo::core
