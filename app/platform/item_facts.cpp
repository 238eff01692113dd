#include "app/platform/item_facts.h"

namespace vumo::app {

namespace {

constexpr uint32_t attribute_directory = 0x10;
constexpr uint32_t attribute_normal = 0x80;
constexpr uint32_t attribute_reparse_point = 0x400;
// Offline, recall on open and recall on data access.
constexpr uint32_t attributes_not_here = 0x441000;
constexpr uint32_t tag_name_surrogate = 0x20000000;

} // namespace

std::optional<uint32_t> attributes_to_write(uint32_t current, uint32_t set, uint32_t clear)
{
    uint32_t const changeable = current & changeable_attributes;
    uint32_t const wanted = (changeable | set) & ~clear;
    if (wanted == changeable)
        return std::nullopt;
    return wanted == 0 ? attribute_normal : wanted;
}

OnDisk on_disk_rule(uint32_t attributes, uint32_t reparse_tag)
{
    bool const link = (attributes & attribute_reparse_point) && (reparse_tag & tag_name_surrogate);
    if ((attributes & attribute_directory) && !link)
        return OnDisk::None;
    if (attributes & attributes_not_here)
        return OnDisk::Zero;
    return OnDisk::Ask;
}

std::optional<std::string> name_extension(std::string_view path)
{
    auto const separator = path.find_last_of("\\/");
    std::string_view const name = separator == std::string_view::npos ? path : path.substr(separator + 1);
    auto const dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return std::nullopt;
    return std::string(name.substr(dot + 1));
}

} // namespace vumo::app
