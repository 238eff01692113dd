#pragma once

// Failures of items that the engine met while it worked on files itself, from the I/O error of
// the call that failed.

#include "core/fs/io_error.h"
#include "platform/item_failure.h"

#include <string>

namespace vumo::fileops {

// Windows codes by the table of reason_of_win32; the program's own errors by their kind.
FailureReason failure_reason_of(core::IoError const& error);

// The failure of the item at `path`: the error's text without its trailing " (os error N)".
ItemFailure item_failure_from_io(std::string path, core::IoError const& error);

} // namespace vumo::fileops
