#include "core/fs/local_paths.h"

#include "core/location/location.h"
#include "core/model/lower_case.h"

namespace vumo::core {

namespace {

bool is_drive(std::string_view text)
{
    return text.size() >= 2 && text[1] == ':'
        && ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
}

// The length of the component at the start of `text`, up to the next separator.
size_t component_length(std::string_view text, bool backslash_only)
{
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' || (!backslash_only && text[i] == '/'))
            return i;
    }
    return text.size();
}

} // namespace

bool is_path_separator(char c) { return c == '\\' || c == '/'; }

PathPrefix parse_path_prefix(std::string_view path)
{
    using Kind = PathPrefix::Kind;
    if (path.starts_with("\\\\?\\")) {
        auto rest = path.substr(4);
        if (rest.starts_with("UNC\\")) {
            size_t length = 8;
            auto const server = component_length(path.substr(length), true);
            length += server;
            if (length < path.size()) {
                ++length;
                length += component_length(path.substr(length), true);
            }
            return { Kind::VerbatimUnc, length };
        }
        auto const name = component_length(rest, true);
        if (name == 2 && is_drive(rest))
            return { Kind::VerbatimDisk, 6 };
        return { Kind::Verbatim, 4 + name };
    }
    if (path.starts_with("\\\\.\\"))
        return { Kind::Device, 4 + component_length(path.substr(4), false) };
    if (path.size() >= 2 && is_path_separator(path[0]) && is_path_separator(path[1])) {
        auto const server = component_length(path.substr(2), false);
        size_t const share_start = 2 + server + 1;
        if (server == 0 || share_start >= path.size())
            return {};
        auto const share = component_length(path.substr(share_start), false);
        if (share == 0)
            return {};
        return { Kind::Unc, share_start + share };
    }
    if (is_drive(path))
        return { Kind::Disk, 2 };
    return {};
}

std::string volume_key(std::string_view path)
{
    auto const prefix = parse_path_prefix(path);
    if (prefix.kind != PathPrefix::Kind::None)
        return to_lower(path.substr(0, prefix.length));
    if (path.empty())
        return {};
    if (is_path_separator(path[0]))
        return "\\";
    return to_lower(path.substr(0, component_length(path, false)));
}

std::string search_pattern(std::string_view path)
{
    std::string pattern(path);
    bool const bare_drive = path.size() == 2 && is_drive(path);
    if (!path.empty() && !is_path_separator(path.back()) && !bare_drive)
        pattern += '\\';
    pattern += '*';
    return pattern;
}

std::string_view last_component(std::string_view path)
{
    auto const prefix = parse_path_prefix(path);
    auto const body = path.substr(prefix.length);
    auto const last = body.find_last_of("\\/");
    return last == std::string_view::npos ? body : body.substr(last + 1);
}

std::string_view parent_folder(std::string_view path)
{
    auto const prefix = parse_path_prefix(path);
    auto const last = path.find_last_of("\\/");
    if (last == std::string_view::npos || last < prefix.length)
        return path.substr(0, prefix.length);
    // Keep the root separator: the parent of C:\x is C:\, not C:.
    if (last == prefix.length)
        return path.substr(0, last + 1);
    return path.substr(0, last);
}

std::string link_target_text(std::string_view substitute, std::string_view link_path)
{
    std::string target;
    if (substitute.starts_with("\\??\\") || substitute.starts_with("\\\\?\\")) {
        auto const rest = substitute.substr(4);
        if (rest.starts_with("UNC\\"))
            target = "\\\\" + std::string(rest.substr(4));
        else if (is_drive(rest))
            target = rest;
        else
            // A volume's GUID path has no ordinary form; stripping its prefix would make it a
            // relative name and point the link into its own folder.
            target = "\\\\?\\" + std::string(rest);
        return target;
    }
    target = substitute;
    bool const has_prefix = parse_path_prefix(target).kind != PathPrefix::Kind::None;
    bool const rooted = !target.empty() && is_path_separator(target[0]);
    if (has_prefix || rooted)
        return target;
    auto const folder = parent_folder(link_path);
    std::string joined(folder);
    if (!joined.empty() && !is_path_separator(joined.back()))
        joined += '\\';
    joined += target;
    return joined;
}

std::string link_target(std::string_view substitute, std::string_view link_path)
{
    return normalize_location(link_target_text(substitute, link_path));
}

} // namespace vumo::core
