#include "fileops/volume_support.h"

namespace vumo::fileops {

std::string recycle_data_name(std::string_view info_name)
{
    if (info_name.size() >= 2 && info_name.starts_with("$I"))
        return "$R" + std::string(info_name.substr(2));
    return std::string(info_name);
}

} // namespace vumo::fileops
