#pragma once

// Lists of files in the system's drag and drop and clipboard format (CF_HDROP): reading the paths
// a data object carries, and a data object that carries paths of our own.

#include "platform/com_ptr.h"
#include "platform/error.h"

#include <windows.h>

#include <objidl.h>
#include <shellapi.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vumo::gui {

// A CF_HDROP block (DROPFILES and the wide paths after it) in movable global memory, which the
// caller or the medium it is handed to frees.
Result<HGLOBAL> make_hdrop(std::span<std::string const> paths);

// The paths of a CF_HDROP block; empty names are left out.
std::vector<std::string> read_hdrop(HDROP drop);

// The paths the data object offers as CF_HDROP; none when it offers no files.
std::optional<std::vector<std::string>> dropped_paths(IDataObject* data);

// A data object that offers `paths` as CF_HDROP.
ComPtr<IDataObject> make_file_data_object(std::vector<std::string> paths);

} // namespace vumo::gui
