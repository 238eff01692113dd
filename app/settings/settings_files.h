#pragma once

// The few file operations of the settings store's loader, on the Windows file API.

#include "core/fs/io_error.h"

#include <string>
#include <string_view>

namespace vumo::app {

// All bytes of the file.
core::IoResult<std::string> read_whole_file(std::string_view path);
// The item exists (its metadata can be read).
bool path_exists(std::string_view path);
// Copies the file, replacing `to` if it exists.
core::IoResult<void> copy_file(std::string_view from, std::string_view to);
// Writes the bytes to the file, created or truncated (no temporary file).
core::IoResult<void> write_whole_file(std::string_view path, std::string_view bytes);

} // namespace vumo::app
