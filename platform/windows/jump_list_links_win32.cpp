#include "platform/com_ptr.h"
#include "platform/utf.h"
#include "platform/windows/jump_list_links.h"
#include "platform/windows/string_property.h"

#include <fmt/format.h>

#include <windows.h>

#include <objectarray.h>
#include <propkey.h>
#include <shlobj.h>
#include <shobjidl.h>

namespace vumo {

namespace {

// {2D3468C1-36A7-43B6-AC24-D3F02FD9607A}
constexpr CLSID clsid_enumerable_object_collection
    = { 0x2d3468c1, 0x36a7, 0x43b6, { 0xac, 0x24, 0xd3, 0xf0, 0x2f, 0xd9, 0x60, 0x7a } };
// {F29F85E0-4FF9-1068-AB91-08002B27B3D9}, 2
constexpr PROPERTYKEY title_key
    = { { 0xf29f85e0, 0x4ff9, 0x1068, { 0xab, 0x91, 0x08, 0x00, 0x2b, 0x27, 0xb3, 0xd9 } }, 2 };

bool same_path(std::string_view a, std::string_view b)
{
    auto trim = [](std::string_view p) {
        while (p.size() > 3 && (p.back() == '\\' || p.back() == '/'))
            p.remove_suffix(1);
        return p;
    };
    return CompareStringOrdinal(to_wide_nul(trim(a)).c_str(), -1, to_wide_nul(trim(b)).c_str(), -1, TRUE) == CSTR_EQUAL;
}

std::string final_component(std::string_view path)
{
    while (!path.empty() && (path.back() == '\\' || path.back() == '/'))
        path.remove_suffix(1);
    size_t const cut = path.find_last_of("\\/");
    std::string_view const name = cut == std::string_view::npos ? path : path.substr(cut + 1);
    if (name.empty() || name.back() == ':')
        return {};
    return to_valid_utf8(name);
}

} // namespace

IShellLinkW* new_jump_list_link(std::string_view target, std::string_view arguments, std::string_view title,
    std::string_view description, JumpListIcon const& icon)
{
    ComPtr<IShellLinkW> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.put_void())))
        return nullptr;
    if (FAILED(link->SetPath(to_wide_nul(target).c_str()))
        || FAILED(link->SetArguments(to_wide_nul(arguments).c_str())))
        return nullptr;
    link->SetDescription(to_wide_nul(description).c_str());
    link->SetIconLocation(to_wide_nul(icon.path).c_str(), icon.index);
    auto store = link.as<IPropertyStore>();
    if (!store)
        return nullptr;
    windows::StringProperty const value(title);
    if (value.empty() || FAILED((*store)->SetValue(title_key, value.get())) || FAILED((*store)->Commit()))
        return nullptr;
    return link.detach();
}

ObjectCollectionMaker system_object_collection()
{
    return []() -> IObjectCollection* {
        IObjectCollection* collection = nullptr;
        if (FAILED(CoCreateInstance(clsid_enumerable_object_collection, nullptr, CLSCTX_INPROC_SERVER,
                IID_IObjectCollection, reinterpret_cast<void**>(&collection))))
            return nullptr;
        return collection;
    };
}

IObjectArray* jump_list_category(JumpListContext const& context, std::vector<std::string> const& paths,
    std::vector<std::string> const& excluded, ObjectCollectionMaker const& make)
{
    auto collection = ComPtr<IObjectCollection>::adopt(make());
    if (!collection)
        return nullptr;
    size_t added = 0;
    for (auto const& path : paths) {
        if (added == 8)
            break;
        std::string const shown = to_valid_utf8(path);
        std::string const argument = fmt::format("\"{}\"", shown);
        if (context.removed.contains(argument))
            continue;
        if (std::any_of(excluded.begin(), excluded.end(), [&](std::string const& e) { return same_path(e, path); }))
            continue;
        std::string title = final_component(path);
        if (title.empty())
            title = shown;
        auto link
            = ComPtr<IShellLinkW>::adopt(new_jump_list_link(context.executable, argument, title, shown, context.icon));
        if (!link)
            continue;
        collection->AddObject(link.get());
        ++added;
    }
    if (added == 0)
        return nullptr;
    IObjectArray* array = nullptr;
    if (FAILED(collection->QueryInterface(IID_IObjectArray, reinterpret_cast<void**>(&array))))
        return nullptr;
    return array;
}

} // namespace vumo
