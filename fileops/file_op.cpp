#include "fileops/file_op.h"

namespace vumo::fileops {

FileOp file_op_with_items(FileOp const& op, std::vector<std::string> items)
{
    FileOp copy = op;
    copy.items = std::move(items);
    return copy;
}

} // namespace vumo::fileops
