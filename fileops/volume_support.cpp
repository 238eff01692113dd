#include "fileops/volume_support.h"

namespace vumo::fileops {

bool is_link_entry(uint32_t attributes, uint32_t reparse_tag)
{
    constexpr uint32_t reparse_point = 0x400;
    constexpr uint32_t name_surrogate = 0x20000000;
    return (attributes & reparse_point) != 0 && (reparse_tag & name_surrogate) != 0;
}

std::string recycle_data_name(std::string_view info_name)
{
    if (info_name.size() >= 2 && info_name.starts_with("$I"))
        return "$R" + std::string(info_name.substr(2));
    return std::string(info_name);
}

} // namespace vumo::fileops
