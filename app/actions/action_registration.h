#pragma once

// What one registered action tells those who know it only by name (the command palette, the
// automation interface, key bindings read from the settings): its name and type, how to build it
// from JSON data, and its documentation. No action of the application carries data, so building
// one ignores the data it is given, and none has a schema, an old name or a deprecation.

#include "core/json/value.h"
#include "gui/keys/action.h"
#include "platform/error.h"

#include <memory>
#include <optional>
#include <span>
#include <string_view>

namespace vumo::app {

class ActionRegistration {
public:
    explicit ActionRegistration(gui::ActionType const& type)
        : m_type(&type)
    {
    }

    std::string_view name() const { return m_type->name; }
    gui::ActionTypeId type() const { return gui::ActionTypeId(*m_type); }
    // A new action; whatever `data` holds, it is not needed and not looked at.
    std::unique_ptr<gui::Action> build(core::json::Value const& data) const;
    // The schema of the action's data: none, as no action has data.
    std::optional<std::string_view> json_schema() const { return std::nullopt; }
    std::span<std::string_view const> deprecated_aliases() const { return {}; }
    std::optional<std::string_view> deprecation_message() const { return std::nullopt; }
    // None for an action registered without a text (not an empty text).
    std::optional<std::string_view> documentation() const;

private:
    gui::ActionType const* m_type;
};

std::optional<ActionRegistration> find_action_registration(std::string_view name);

// The named action built from JSON data; an error only when no action has that name.
Result<std::unique_ptr<gui::Action>> build_action(std::string_view name, core::json::Value const& data);

} // namespace vumo::app
