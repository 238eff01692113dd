#include "core/index/storage.h"
#include "core/internal/windows_path.h"
#include "core/model/lower_case.h"

#include <algorithm>

namespace vumo::core::index {

namespace {

std::string_view element_text(internal::PathElement const& element)
{
    switch (element.kind) {
    case internal::PathElement::Kind::Root:
        return "\\";
    case internal::PathElement::Kind::CurDir:
        return ".";
    case internal::PathElement::Kind::ParentDir:
        return "..";
    case internal::PathElement::Kind::Prefix:
    case internal::PathElement::Kind::Normal:
        break;
    }
    return element.text;
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

bool ends_with_separator(std::string_view path) { return !path.empty() && (path.back() == '\\' || path.back() == '/'); }

} // namespace

std::string entry_path(GlobalIndex const& index, uint32_t entry)
{
    std::vector<std::string_view> names;
    uint32_t const count = index.entry_count();
    // Parents have smaller numbers than their children, so the walk ends; the bound keeps a
    // damaged table from looping all the same.
    while (entry < count && names.size() <= count) {
        names.push_back(entry_name(index, entry));
        uint32_t const parent = index.entries[entry].parent();
        if (parent == no_parent)
            break;
        entry = parent;
    }
    std::string path;
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        if (!path.empty() && !ends_with_separator(path))
            path += '\\';
        path += *it;
    }
    return path;
}

bool components_equal(std::string_view a, std::string_view b)
{
    if (a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ascii_lower(x) == ascii_lower(y); }))
        return true;
    if (std::all_of(a.begin(), a.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return false;
    return to_lower(a) == to_lower(b);
}

std::optional<std::vector<std::string>> relative_components(std::string_view path, std::string_view root)
{
    auto const p = internal::split_windows_path(path);
    auto const r = internal::split_windows_path(root);
    if (r.elements.size() > p.elements.size())
        return std::nullopt;
    for (size_t i = 0; i < r.elements.size(); ++i)
        if (!components_equal(element_text(r.elements[i]), element_text(p.elements[i])))
            return std::nullopt;
    std::vector<std::string> rest;
    for (size_t i = r.elements.size(); i < p.elements.size(); ++i)
        rest.emplace_back(element_text(p.elements[i]));
    return rest;
}

} // namespace vumo::core::index
