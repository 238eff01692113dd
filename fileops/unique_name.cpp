#include "fileops/unique_name.h"

#include <fmt/format.h>

namespace vumo::fileops {

std::string unique_name(std::string_view name, bool is_folder, std::function<bool(std::string_view)> const& taken)
{
    if (!taken(name))
        return std::string(name);
    size_t const dot = name.rfind('.');
    bool const split = !is_folder && dot != std::string_view::npos && dot > 0;
    std::string_view const stem = split ? name.substr(0, dot) : name;
    std::string_view const extension = split ? name.substr(dot) : std::string_view();
    for (int number = 2; number <= 99999; ++number) {
        std::string candidate = fmt::format("{} ({}){}", stem, number, extension);
        if (!taken(candidate))
            return candidate;
    }
    return std::string(name);
}

} // namespace vumo::fileops
