#include "core/internal/windows_path.h"

namespace vumo::core::internal {

bool is_verbatim(PathPrefix::Kind kind)
{
    return kind == PathPrefix::Kind::Verbatim || kind == PathPrefix::Kind::VerbatimUnc
        || kind == PathPrefix::Kind::VerbatimDisk;
}

WindowsPath split_windows_path(std::string_view path)
{
    WindowsPath out;
    auto const prefix = parse_path_prefix(path);
    out.prefix = prefix.kind;
    if (prefix.kind != PathPrefix::Kind::None)
        out.elements.push_back({ PathElement::Kind::Prefix, path.substr(0, prefix.length) });

    bool const verbatim = is_verbatim(prefix.kind);
    auto const separates = [verbatim](char c) { return c == '\\' || (!verbatim && c == '/'); };

    size_t i = prefix.length;
    if (i < path.size() && separates(path[i])) {
        out.elements.push_back({ PathElement::Kind::Root, path.substr(i, 1) });
        out.has_root = true;
        ++i;
    }
    while (i < path.size()) {
        size_t end = i;
        while (end < path.size() && !separates(path[end]))
            ++end;
        auto const component = path.substr(i, end - i);
        if (component == ".")
            out.elements.push_back({ PathElement::Kind::CurDir, component });
        else if (component == "..")
            out.elements.push_back({ PathElement::Kind::ParentDir, component });
        else if (!component.empty())
            out.elements.push_back({ PathElement::Kind::Normal, component });
        i = end + 1;
    }
    return out;
}

ServerShare unc_server_share(PathPrefix::Kind kind, std::string_view prefix_text)
{
    std::string_view rest;
    if (kind == PathPrefix::Kind::Unc)
        rest = prefix_text.substr(2);
    else if (kind == PathPrefix::Kind::VerbatimUnc)
        rest = prefix_text.substr(8);
    else
        return {};
    auto const separator = kind == PathPrefix::Kind::Unc ? rest.find_first_of("\\/") : rest.find('\\');
    if (separator == std::string_view::npos)
        return { rest, {} };
    return { rest.substr(0, separator), rest.substr(separator + 1) };
}

void append_path(std::string& base, std::string_view element)
{
    auto const element_prefix = parse_path_prefix(element);
    if (element_prefix.kind != PathPrefix::Kind::None) {
        base = element;
        return;
    }
    if (!element.empty() && is_path_separator(element.front())) {
        base.resize(parse_path_prefix(base).length);
        base += element;
        return;
    }
    auto const base_prefix = parse_path_prefix(base);
    bool const bare_drive = base_prefix.kind == PathPrefix::Kind::Disk && base_prefix.length == base.size();
    if (!base.empty() && !is_path_separator(base.back()) && !bare_drive)
        base += '\\';
    base += element;
}

} // namespace vumo::core::internal
