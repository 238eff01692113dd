#pragma once

// A file-operation request as the engine receives it, and the copy it makes when it splits one
// request into several (one per destination volume or per group of items), each run on its own.

#include <string>
#include <vector>

namespace vumo::fileops {

struct FileOpOptions {
    bool confirm_conflicts = true;
};

struct FileOp {
    std::vector<std::string> items; // full paths of the items the operation acts on
    std::vector<std::string> names; // new names, where the operation gives them
    std::string destination;
    FileOpOptions options;
    bool flag = false;
};

// A request carrying `items` (taken over) and a copy of every other member of `op`.
FileOp file_op_with_items(FileOp const& op, std::vector<std::string> items);

} // namespace vumo::fileops
