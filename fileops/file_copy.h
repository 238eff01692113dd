#pragma once

// The engine's own copy of files and folder trees, for where Windows' copy engine does not serve.
// A file is written under a temporary name in its target folder and takes its final name only when
// it is complete, so a stopped, failed or interrupted copy never leaves a final name with partial
// content; the temporary is deleted on every way out. A stop request is read between files and,
// for files of 1 MiB or more, between chunks.
//
// Runs on the operation's thread; the progress record is the only thing shared.

#include "core/fs/io_error.h"
#include "fileops/op_progress.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vumo::fileops {

// "~vumo-" and 16 hexadecimal digits, ".tmp": the name a file has while it is written.
std::string temporary_copy_name(uint64_t random);
bool is_temporary_copy_name(std::string_view name);

enum class ReplaceExisting : uint8_t { No, Yes };

// Files from this size on are copied with a stop check between chunks.
inline constexpr uint64_t chunked_copy_threshold = 1024 * 1024;

// Copies one file to `target` through a temporary in the target's folder. Attributes and times
// go with it. An existing target stays unless `replace` says Yes; then it is replaced at the last
// moment, in one rename. Adds the bytes to the record's bytes_done (and work_done when it counts
// bytes) as they are written. A stop gives the error of kind Other with the message "stopped".
core::IoResult<void> copy_file_into_place(
    std::string_view source, std::string_view target, ReplaceExisting replace, OpProgress* progress);

// Whether an error is the stop of copy_file_into_place.
bool is_stop_error(core::IoError const& error);

// Test seams: the system copy (CopyFileExW) and whether its progress routine reports, which the
// copy asks once per process.
struct CopyHooks {
    // Copies `source` to a new file `target` (never an existing one) and reports chunks through
    // `chunk(total_bytes_transferred)`, which answers false to stop. Gives the Windows error code,
    // 0 on success.
    std::function<uint32_t(std::string_view source, std::string_view target, std::function<bool(uint64_t)> chunk)>
        system_copy;
    bool routine_reports = false;
    // For a chunked copy: a Windows error code to fail the read at `offset` with, or 0.
    std::function<uint32_t(std::string_view source, uint64_t offset)> read_fault;
    // A tree's folder whose contents are done, before it gets its times and, in a move, before
    // its source is removed.
    std::function<void(std::string_view source_folder)> folder_done;
};
void set_copy_hooks_for_testing(std::optional<CopyHooks> hooks);
std::optional<CopyHooks> copy_hooks_for_testing();

} // namespace vumo::fileops
