#include "indexd/visibility.h"

#include "core/location/remote_address.h"

#include <vector>

namespace vumo::indexd {

namespace {

bool key_inside(std::string_view key, std::string_view outer)
{
    if (!key.starts_with(outer))
        return false;
    if (key.size() == outer.size())
        return true;
    char const separator = core::split_remote_scheme(outer) ? '/' : '\\';
    return outer.back() == separator || key[outer.size()] == separator;
}

bool equals_ascii_case_blind(std::string_view text, std::string_view lower)
{
    if (text.size() != lower.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != lower[i])
            return false;
    }
    return true;
}

// The path without its last component; none when it has only one.
std::optional<std::string_view> parent_path(std::string_view path)
{
    while (!path.empty() && (path.back() == '\\' || path.back() == '/'))
        path.remove_suffix(1);
    size_t const separator = path.find_last_of("\\/");
    if (separator == std::string_view::npos)
        return std::nullopt;
    return path.substr(0, separator);
}

} // namespace

bool is_visible_to_client(ClientScope const& scope, std::string_view path)
{
    if (!scope.profiles_root)
        return true;
    std::string const key = core::location_lookup_key(path);
    std::string const profiles = core::location_lookup_key(*scope.profiles_root);
    if (profiles.empty() || !key_inside(key, profiles))
        return true;

    std::string_view rest = std::string_view(key).substr(profiles.size());
    while (rest.starts_with('\\'))
        rest.remove_prefix(1);
    size_t const separator = rest.find('\\');
    // The profiles folder itself, or a profile folder directly in it.
    if (separator == std::string_view::npos)
        return true;
    if (equals_ascii_case_blind(rest.substr(0, separator), "public"))
        return true;

    if (!scope.own_profile)
        return false;
    std::string const own = core::location_lookup_key(*scope.own_profile);
    if (own.empty() || !key_inside(key, own))
        return false;
    auto const parent = parent_path(*scope.own_profile);
    return parent && core::location_lookup_key(*parent) == profiles;
}

} // namespace vumo::indexd
