#include "fileops/open_with.h"

#include "core/fs/local_paths.h"
#include "platform/utf.h"

namespace vumo::fileops {

namespace {

PlatformError os_error(int32_t hr) { return PlatformError::os(OsError { hr, hresult_text(hr) }); }

} // namespace

std::optional<std::string> open_with_type_key(std::string_view path)
{
    auto const name = core::last_component(path);
    if (name.empty() || name == "..")
        return std::nullopt;
    size_t const dot = name.rfind('.');
    if (dot == std::string_view::npos || dot + 1 == name.size())
        return std::nullopt;
    if (dot == 0)
        return name.size() > 1 ? std::optional<std::string>(std::string(name)) : std::nullopt;
    return std::string(name.substr(dot));
}

OpenWithResult list_open_with_apps(std::string_view path, AssocHandlerSource const& source)
{
    OpenWithResult result;
    auto const key = open_with_type_key(path);
    if (!key)
        return result;
    int32_t error = 0;
    auto handlers = source(*key, error);
    if (!handlers) {
        result.error = os_error(error);
        return result;
    }
    for (auto const& handler : *handlers) {
        auto program = handler->name();
        auto shown = handler->ui_name();
        if (!program || !shown || program->empty() || shown->empty())
            continue;
        auto icon = handler->icon_location();
        if (icon && (icon->first.empty() || icon->first.starts_with('@')))
            icon.reset();
        result.apps.push_back({ std::move(*program), std::move(*shown), std::move(icon) });
    }
    return result;
}

OpenedWith open_with_app(std::string_view path, std::string_view program, AssocHandlerSource const& source)
{
    auto const key = open_with_type_key(path);
    if (!key)
        return {};
    int32_t error = 0;
    auto handlers = source(*key, error);
    if (!handlers)
        return { false, os_error(error) };
    for (auto const& handler : *handlers) {
        auto const name = handler->name();
        if (!name || !equal_ignoring_ascii_case(*name, program))
            continue;
        int32_t const hr = handler->invoke(path);
        if (hr < 0)
            return { false, os_error(hr) };
        return { true, std::nullopt };
    }
    return {};
}

} // namespace vumo::fileops
