#pragma once

// A file operation described by its first item: the name of the first item and the number of
// items, for copies, moves and deletions (to the recycle bin or for good). The operation center,
// the shelf and the context-menu commands say "report.txt and 2 more" with it.
//
// Pure: any thread.

#include "fileops/file_op.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vumo::app {

struct OperationName {
    std::string name;
    uint64_t count = 0;
    friend bool operator==(OperationName const&, OperationName const&) = default;
};

std::optional<OperationName> entry_file_name(fileops::FileOp const& op);

// The last component of a path as a file name: trailing separators and a final "." passed over;
// none for "..", a drive root, a share root or an empty path.
std::optional<std::string_view> path_file_name(std::string_view path);

} // namespace vumo::app
