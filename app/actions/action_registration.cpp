#include "app/actions/action_registration.h"

#include <fmt/format.h>

namespace vumo::app {

std::unique_ptr<gui::Action> ActionRegistration::build(core::json::Value const&) const { return m_type->build(); }

std::optional<std::string_view> ActionRegistration::documentation() const
{
    if (m_type->description.empty())
        return std::nullopt;
    return m_type->description;
}

std::optional<ActionRegistration> find_action_registration(std::string_view name)
{
    gui::ActionType const* type = gui::ActionRegistry::find(name);
    if (!type)
        return std::nullopt;
    return ActionRegistration(*type);
}

Result<std::unique_ptr<gui::Action>> build_action(std::string_view name, core::json::Value const& data)
{
    auto registration = find_action_registration(name);
    if (!registration)
        return Error::from_kind(ErrorKind::NotFound, fmt::format("no action is named \"{}\"", name));
    return registration->build(data);
}

} // namespace vumo::app
