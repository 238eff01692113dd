#include "core/location/location.h"

#include "core/internal/windows_path.h"
#include "core/internal/wtf8.h"
#include "core/location/remote_address.h"
#include "core/model/lower_case.h"
#include "platform/os_error.h"
#include "platform/utf.h"

#include <utf8proc.h>

#include <algorithm>
#include <limits>
#include <ranges>

namespace vumo::core {

namespace {

using internal::PathElement;
using internal::split_windows_path;
using Kind = PathElement::Kind;

std::optional<RemoteAddress> as_remote(std::string_view path) { return parse_remote_address(path, PercentDecode::No); }

char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The drive letter of a drive or verbatim drive prefix, in upper case, with its colon.
std::string drive_label(PathPrefix::Kind kind, std::string_view prefix_text)
{
    char const letter = kind == PathPrefix::Kind::VerbatimDisk ? prefix_text[4] : prefix_text[0];
    return { ascii_upper(letter), ':' };
}

// Decodes one character of well-formed UTF-8; bytes that are not UTF-8 come out one at a time as
// U+FFFD.
char32_t next_char(std::string_view text, size_t& i)
{
    utf8proc_int32_t c = 0;
    auto const n = utf8proc_iterate(
        reinterpret_cast<utf8proc_uint8_t const*>(text.data() + i), static_cast<utf8proc_ssize_t>(text.size() - i), &c);
    if (n <= 0) {
        ++i;
        return 0xFFFD;
    }
    i += static_cast<size_t>(n);
    return static_cast<char32_t>(c);
}

bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

bool is_reserved_device_name(std::string_view stem)
{
    if (stem.size() == 3) {
        std::string upper(stem);
        std::ranges::transform(upper, upper.begin(), ascii_upper);
        return upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL";
    }
    if (stem.size() == 4) {
        std::string upper(stem.substr(0, 3));
        std::ranges::transform(upper, upper.begin(), ascii_upper);
        return (upper == "COM" || upper == "LPT") && stem[3] >= '1' && stem[3] <= '9';
    }
    return false;
}

bool equals_ascii_case_blind(std::string_view a, std::string_view b)
{
    return std::ranges::equal(a, b, [](char x, char y) { return ascii_upper(x) == ascii_upper(y); });
}

} // namespace

std::optional<std::string> bare_server_name(std::string_view text)
{
    if (!is_valid_utf8(text) || !text.starts_with("\\\\") || text.size() < 3)
        return std::nullopt;
    auto server = text.substr(2);
    if (server.ends_with('\\'))
        server.remove_suffix(1);
    if (server.empty() || server.find_first_of("\\/") != std::string_view::npos || server == "?" || server == ".")
        return std::nullopt;
    return std::string(server);
}

std::string normalize_location(std::string_view path)
{
    if (auto const address = as_remote(path))
        return format_remote_address(*address);
    if (auto const server = bare_server_name(path))
        return "\\\\" + *server;

    auto const parsed = split_windows_path(path);
    std::string out;
    std::vector<std::string_view> kept;
    for (auto const& element : parsed.elements) {
        switch (element.kind) {
        case Kind::Prefix:
            out = element.text;
            break;
        case Kind::Root:
            out += '\\';
            break;
        case Kind::CurDir:
            break;
        case Kind::ParentDir:
            if (!kept.empty())
                kept.pop_back();
            break;
        case Kind::Normal:
            kept.push_back(element.text);
            break;
        }
    }
    for (size_t i = 0; i < kept.size(); ++i) {
        if (i > 0)
            out += '\\';
        out += kept[i];
    }
    return out;
}

std::string path_from_components(std::string_view path, size_t count)
{
    auto const parsed = split_windows_path(path);
    std::string out;
    for (size_t i = count; i < parsed.elements.size(); ++i) {
        auto const& element = parsed.elements[i];
        internal::append_path(out, element.kind == Kind::Root ? std::string_view("\\") : element.text);
    }
    return out;
}

std::string strip_verbatim_prefix(std::string_view path)
{
    auto const parsed = split_windows_path(path);
    std::string out;
    if (parsed.prefix == PathPrefix::Kind::VerbatimUnc) {
        auto const [server, share] = internal::unc_server_share(parsed.prefix, parsed.elements[0].text);
        out = "\\\\";
        out += server;
        out += '\\';
        out += share;
    } else if (parsed.prefix == PathPrefix::Kind::VerbatimDisk) {
        out = drive_label(parsed.prefix, parsed.elements[0].text);
    } else {
        return std::string(path);
    }
    internal::append_path(out, path_from_components(path, 1));
    return out;
}

std::optional<std::string> join_location(std::string_view base, std::string_view typed)
{
    std::string_view text = trim_unicode_whitespace(typed);
    while (text.starts_with('"'))
        text.remove_prefix(1);
    while (text.ends_with('"'))
        text.remove_suffix(1);
    text = trim_unicode_whitespace(text);
    if (text.empty())
        return std::nullopt;

    if (auto const address = parse_remote_address(text, PercentDecode::Yes))
        return format_remote_address(*address);
    if (auto const address = as_remote(base))
        return format_remote_address(join_remote_path(*address, text));

    std::string local(text);
    std::ranges::replace(local, '/', '\\');
    // A bare "D:" means the drive's root, not the drive's current folder.
    size_t i = 0;
    (void)next_char(local, i);
    if (i + 1 == local.size() && local[i] == ':')
        local += '\\';

    auto const parsed = split_windows_path(local);
    bool const has_prefix = parsed.prefix != PathPrefix::Kind::None;
    bool const absolute = has_prefix && (parsed.has_root || parsed.prefix != PathPrefix::Kind::Disk);
    if (absolute || local.starts_with("\\\\"))
        return normalize_location(local);
    std::string joined(base);
    internal::append_path(joined, local);
    return normalize_location(joined);
}

std::optional<std::string> parent_location(std::string_view path)
{
    if (auto const address = as_remote(path)) {
        auto const parent = remote_parent(*address);
        if (!parent)
            return std::nullopt;
        return format_remote_address(*parent);
    }
    if (bare_server_name(path))
        return std::nullopt;

    auto const parsed = split_windows_path(path);
    if (parsed.elements.empty())
        return std::nullopt;
    auto const last = parsed.elements.back().kind;
    if (last == Kind::Normal || last == Kind::CurDir || last == Kind::ParentDir) {
        if (parsed.elements.size() == 1)
            return std::string();
        // Up to the end of the element before: a root keeps its separator, a name drops the
        // separators after it.
        auto const& before = parsed.elements[parsed.elements.size() - 2];
        auto const end = static_cast<size_t>(before.text.data() - path.data()) + before.text.size();
        return std::string(path.substr(0, end));
    }
    if (parsed.prefix == PathPrefix::Kind::Unc)
        return "\\\\" + std::string(internal::unc_server_share(parsed.prefix, parsed.elements[0].text).server);
    return std::nullopt;
}

std::vector<LocationCrumb> location_crumbs(std::string_view path)
{
    std::vector<LocationCrumb> crumbs;
    if (auto const address = as_remote(path)) {
        auto so_far = remote_root(*address);
        crumbs.push_back({ remote_host_text(*address), format_remote_address(so_far) });
        std::string_view rest = address->path;
        while (!rest.empty()) {
            auto const slash = rest.find('/');
            auto const segment = rest.substr(0, slash);
            rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
            if (segment.empty())
                continue;
            so_far = join_remote_path(so_far, segment);
            crumbs.push_back({ std::string(segment), format_remote_address(so_far) });
        }
        return crumbs;
    }
    if (auto const server = bare_server_name(path)) {
        crumbs.push_back({ *server, "\\\\" + *server });
        return crumbs;
    }

    auto const parsed = split_windows_path(path);
    std::string so_far;
    for (auto const& element : parsed.elements) {
        switch (element.kind) {
        case Kind::Prefix: {
            so_far = element.text;
            switch (parsed.prefix) {
            case PathPrefix::Kind::Disk:
            case PathPrefix::Kind::VerbatimDisk:
                crumbs.push_back({ drive_label(parsed.prefix, element.text), so_far });
                break;
            case PathPrefix::Kind::VerbatimUnc: {
                auto const [server, share] = internal::unc_server_share(parsed.prefix, element.text);
                crumbs.push_back(
                    { internal::lossy_text("\\\\" + std::string(server) + "\\" + std::string(share)), so_far });
                break;
            }
            case PathPrefix::Kind::Unc: {
                auto const [server, share] = internal::unc_server_share(parsed.prefix, element.text);
                crumbs.push_back({ internal::lossy_text(server), "\\\\" + std::string(server) });
                crumbs.push_back({ internal::lossy_text(share), so_far });
                break;
            }
            default:
                crumbs.push_back({ internal::lossy_text(element.text), so_far });
                break;
            }
            break;
        }
        case Kind::Root:
            internal::append_path(so_far, "\\");
            if (crumbs.empty())
                crumbs.push_back({ "\\", so_far });
            else
                crumbs.back().location = so_far;
            break;
        case Kind::CurDir:
        case Kind::ParentDir:
            break;
        case Kind::Normal:
            internal::append_path(so_far, element.text);
            crumbs.push_back({ internal::lossy_text(element.text), so_far });
            break;
        }
    }
    return crumbs;
}

std::optional<std::string> path_display_name(std::string_view path)
{
    auto const parsed = split_windows_path(path);
    if (parsed.elements.empty())
        return std::nullopt;
    if (parsed.elements.back().kind == Kind::Normal)
        return internal::lossy_text(parsed.elements.back().text);
    if (parsed.prefix == PathPrefix::Kind::Unc)
        return internal::lossy_text(internal::unc_server_share(parsed.prefix, parsed.elements[0].text).share);
    return std::nullopt;
}

std::optional<std::string> display_leaf_name(std::string_view path)
{
    auto const text = internal::lossy_text(path);
    auto const separator = text.find_last_of("\\/");
    std::string_view const leaf
        = separator == std::string::npos ? std::string_view(text) : std::string_view(text).substr(separator + 1);
    std::string visible;
    visible.reserve(leaf.size());
    for (size_t i = 0; i < leaf.size();) {
        size_t const start = i;
        if (!is_control(next_char(leaf, i)))
            visible += leaf.substr(start, i - start);
    }
    auto const trimmed = trim_unicode_whitespace(visible);
    if (trimmed.empty())
        return std::nullopt;
    return std::string(trimmed);
}

std::vector<FoldedComponent> folded_components(std::string_view path)
{
    auto const normal = normalize_location(path);
    auto const parsed = split_windows_path(normal);
    std::vector<FoldedComponent> out;
    out.reserve(parsed.elements.size());
    for (auto const& element : parsed.elements) {
        if (element.kind == Kind::Root)
            continue;
        out.push_back({ to_lower(internal::lossy_text(element.text)), std::string(element.text) });
    }
    return out;
}

bool is_at_or_under(std::string_view path, std::string_view root)
{
    auto const inner = folded_components(path);
    auto const outer = folded_components(root);
    if (outer.empty() || inner.size() < outer.size())
        return false;
    return std::ranges::equal(outer, inner | std::views::take(outer.size()),
        [](FoldedComponent const& a, FoldedComponent const& b) { return a.folded == b.folded; });
}

std::string_view strip_surrounding_quotes(std::string_view text)
{
    auto const trimmed = trim_unicode_whitespace(text);
    if (trimmed.size() >= 2 && trimmed.front() == '"' && trimmed.back() == '"'
        && std::ranges::count(trimmed, '"') == 2) {
        return trim_unicode_whitespace(trimmed.substr(1, trimmed.size() - 2));
    }
    return trimmed;
}

std::optional<NameProblem> check_file_name(std::string_view name)
{
    if (trim_unicode_whitespace(name).empty())
        return NameProblem::Empty;
    for (size_t i = 0; i < name.size();) {
        char32_t const c = next_char(name, i);
        if (is_control(c)
            || (c < 0x80 && std::string_view("\"*/:<>?\\|").find(static_cast<char>(c)) != std::string_view::npos))
            return NameProblem::BadChars;
    }
    if (name.ends_with(' ') || name.ends_with('.'))
        return NameProblem::Trailing;
    if (internal::utf16_length(name) > 255)
        return NameProblem::TooLong;
    // Windows keeps these device names whatever extension follows: "con.txt" is the console too.
    if (!name.starts_with('.')) {
        auto const stem = trim_unicode_whitespace_end(name.substr(0, name.find('.')));
        if (is_reserved_device_name(stem))
            return NameProblem::Reserved;
    }
    return std::nullopt;
}

bool is_long_path(std::string_view path) { return internal::utf16_length(path) >= 260; }

bool is_wsl_path(std::string_view path)
{
    if (!is_valid_utf8(path))
        return false;
    std::string_view rest;
    if (path.starts_with("\\\\?\\UNC\\"))
        rest = path.substr(8);
    else if (path.starts_with("\\\\"))
        rest = path.substr(2);
    else
        return false;
    auto const server = rest.substr(0, rest.find_first_of("\\/"));
    return equals_ascii_case_blind(server, "wsl$") || equals_ascii_case_blind(server, "wsl.localhost");
}

SharedString child_path(std::optional<std::string_view> parent, std::string_view name)
{
    if (!parent)
        return SharedString(name);
    std::string text;
    text.reserve(parent->size() + 1 + name.size());
    text += *parent;
    text += '\\';
    text += name;
    return SharedString(text);
}

std::optional<FileTime> time_from_filetime(uint64_t count)
{
    if (count > static_cast<uint64_t>(std::numeric_limits<FileTime>::max()))
        return std::nullopt;
    return static_cast<FileTime>(count);
}

std::optional<FileTime> filetime_parts_to_time(uint32_t low, uint32_t high)
{
    // Whole seconds and the 100-nanosecond rest carry every count over unchanged.
    return time_from_filetime((static_cast<uint64_t>(high) << 32) | low);
}

} // namespace vumo::core
