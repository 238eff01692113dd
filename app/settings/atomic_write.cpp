#include "app/settings/atomic_write.h"

namespace vumo::app {

std::string with_extension(std::string_view path, std::string_view extension)
{
    auto const name_start = path.find_last_of("\\/") == std::string_view::npos ? 0 : path.find_last_of("\\/") + 1;
    auto const dot = path.rfind('.');
    // A leading dot names a file without an extension (".json" has none), as Windows sees it.
    auto const stem_end = dot != std::string_view::npos && dot > name_start ? dot : path.size();
    std::string out(path.substr(0, stem_end));
    out += '.';
    out += extension;
    return out;
}

} // namespace vumo::app
