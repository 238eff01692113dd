#include "core/watch/watch_paths.h"

#include "core/fs/local_paths.h"
#include "platform/utf.h"

#include <vector>

namespace vumo::core {

namespace {

struct Components {
    std::string prefix; // separators written as backslashes
    bool root = false;
    std::vector<std::string_view> names; // ".." kept, "." and empty ones dropped
};

Components split(std::string_view path)
{
    auto const prefix = parse_path_prefix(path);
    // In verbatim paths only the backslash separates.
    bool const verbatim = prefix.kind == PathPrefix::Kind::Verbatim || prefix.kind == PathPrefix::Kind::VerbatimUnc
        || prefix.kind == PathPrefix::Kind::VerbatimDisk;
    auto const separator = [&](char c) { return c == '\\' || (!verbatim && c == '/'); };

    Components out;
    out.prefix.assign(path.substr(0, prefix.length));
    for (auto& c : out.prefix)
        if (c == '/')
            c = '\\';
    size_t i = prefix.length;
    // Every prefix but a plain drive stands for a root of its own, so \\server\share and
    // \\server\share\ are one folder, while C: (the drive's current folder) is not C:\.
    out.root = prefix.kind != PathPrefix::Kind::None && prefix.kind != PathPrefix::Kind::Disk;
    if (i < path.size() && separator(path[i])) {
        out.root = true;
        ++i;
    }
    while (i < path.size()) {
        size_t end = i;
        while (end < path.size() && !separator(path[end]))
            ++end;
        auto const name = path.substr(i, end - i);
        if (!name.empty() && name != ".")
            out.names.push_back(name);
        i = end + 1;
    }
    return out;
}

} // namespace

std::string join_child_path(std::string_view folder, std::string_view name)
{
    std::string out(folder);
    bool const bare_drive = folder.size() == 2 && parse_path_prefix(folder).kind == PathPrefix::Kind::Disk;
    if (!folder.empty() && !is_path_separator(folder.back()) && !bare_drive)
        out += '\\';
    out += name;
    return out;
}

std::optional<std::string_view> final_component(std::string_view path)
{
    auto const parts = split(path);
    if (parts.names.empty() || parts.names.back() == "..")
        return std::nullopt;
    return parts.names.back();
}

std::optional<std::string_view> direct_child_name(std::string_view folder, std::string_view path)
{
    auto const child = split(path);
    if (child.names.empty() || child.names.back() == "..")
        return std::nullopt;
    auto const parent = split(folder);
    if (child.prefix != parent.prefix || child.root != parent.root || child.names.size() != parent.names.size() + 1)
        return std::nullopt;
    for (size_t k = 0; k < parent.names.size(); ++k)
        if (child.names[k] != parent.names[k])
            return std::nullopt;
    return child.names.back();
}

std::string extended_length_path(std::string_view path)
{
    using Kind = PathPrefix::Kind;
    auto const prefix = parse_path_prefix(path);
    bool const rooted_drive
        = prefix.kind == Kind::Disk && prefix.length < path.size() && is_path_separator(path[prefix.length]);
    if (prefix.kind != Kind::Unc && !rooted_drive)
        return std::string(path);

    auto const parts = split(path);
    std::vector<std::string_view> kept;
    for (auto const name : parts.names) {
        if (name != "..")
            kept.push_back(name);
        else if (!kept.empty())
            kept.pop_back();
    }
    std::string out = prefix.kind == Kind::Unc ? "\\\\?\\UNC\\" + parts.prefix.substr(2) : "\\\\?\\" + parts.prefix;
    out += '\\';
    for (size_t k = 0; k < kept.size(); ++k) {
        if (k > 0)
            out += '\\';
        out += kept[k];
    }
    return out;
}

std::string lossy_text(std::string_view path)
{
    if (is_valid_utf8(path))
        return std::string(path);
    return to_utf8(to_wide_nul(path));
}

} // namespace vumo::core
