#include "core/index/relative_path.h"

#include "core/model/lower_case.h"
#include "core/walk/dirsize.h"
#include "platform/utf.h"

#include <algorithm>

namespace vumo::core {

namespace {

bool ascii_case_blind_equal(std::string_view a, std::string_view b)
{
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

bool same_component(internal::PathElement const& a, internal::PathElement const& b)
{
    using Kind = internal::PathElement::Kind;
    if (a.kind != b.kind)
        return false;
    if (a.kind == Kind::Root || a.kind == Kind::CurDir || a.kind == Kind::ParentDir)
        return true;
    if (ascii_case_blind_equal(a.text, b.text))
        return true;
    // Names outside ASCII ("Åsa", "ÅSA") differ in their bytes and may even differ in length
    // between their cases.
    return to_lower(to_valid_utf8(a.text)) == to_lower(to_valid_utf8(b.text));
}

} // namespace

std::optional<std::vector<std::string>> relative_path_components(std::string_view path, std::string_view base)
{
    auto const p = internal::split_windows_path(path);
    auto const b = internal::split_windows_path(base);
    if (b.elements.size() > p.elements.size())
        return std::nullopt;
    for (size_t i = 0; i < b.elements.size(); ++i)
        if (!same_component(p.elements[i], b.elements[i]))
            return std::nullopt;
    std::vector<std::string> rest;
    for (size_t i = b.elements.size(); i < p.elements.size(); ++i)
        rest.push_back(component_key(p.elements[i]));
    return rest;
}

} // namespace vumo::core
