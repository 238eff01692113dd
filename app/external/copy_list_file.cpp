#include "app/external/copy_list_file.h"

#include "platform/utf.h"

#include <fmt/format.h>

namespace vumo::app {

namespace {

constexpr int64_t file_time_units_per_second = 10'000'000;
constexpr int64_t kept_for = 86'400 * file_time_units_per_second;

bool is_txt(std::string_view extension)
{
    return extension.size() == 3 && (extension[0] | 0x20) == 't' && (extension[1] | 0x20) == 'x'
        && (extension[2] | 0x20) == 't';
}

} // namespace

std::string copy_list_file_name(uint32_t process_id, uint64_t counter)
{
    return fmt::format("vumo-list-{}-{}.txt", process_id, counter);
}

std::string copy_list_file_content(std::vector<std::string> const& paths)
{
    std::string out = "\xEF\xBB\xBF";
    for (auto const& path : paths) {
        out += to_utf8(to_wide_nul(path)); // an unpaired surrogate is one U+FFFD
        out += "\r\n";
    }
    return out;
}

bool is_stale_copy_list_file(std::string_view name, int64_t modified, int64_t now)
{
    if (!name.starts_with("vumo-list-") && !name.starts_with("vumo-teracopy-"))
        return false;
    size_t const dot = name.rfind('.');
    // A name whose only dot comes first has no extension.
    if (dot == std::string_view::npos || dot == 0 || !is_txt(name.substr(dot + 1)))
        return false;
    return modified < now && now - modified > kept_for;
}

} // namespace vumo::app
