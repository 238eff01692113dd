#include "gui/keys/action.h"

#include "gui/app/fatal.h"

#include <fmt/format.h>

namespace vumo::gui {

namespace {

// Constant-initialised, so registrars in other translation units may push before this file's
// dynamic initialisation has run.
constinit std::atomic<ActionType const*> g_head { nullptr };

} // namespace

ActionRegistrar::ActionRegistrar(ActionType& type)
{
    ActionType const* head = g_head.load(std::memory_order_relaxed);
    do {
        type.next = head;
    } while (!g_head.compare_exchange_weak(head, &type, std::memory_order_release, std::memory_order_relaxed));
}

ActionType const* ActionRegistry::find(std::string_view name)
{
    ActionType const* found = nullptr;
    for (ActionType const* type = g_head.load(std::memory_order_acquire); type; type = type->next) {
        if (type->name != name)
            continue;
        // Text names one action only: two types of one name would make the user's shortcuts
        // and the command palette pick one at random.
        if (found)
            fatal(fmt::format("two action types are named \"{}\"", name));
        found = type;
    }
    return found;
}

Result<std::unique_ptr<Action>> ActionRegistry::build(std::string_view name)
{
    ActionType const* type = find(name);
    if (!type)
        return Error::from_kind(ErrorKind::NotFound, fmt::format("no action is named \"{}\"", name));
    return type->build();
}

void ActionRegistry::for_each(std::function<void(ActionType const&)> const& visit)
{
    for (ActionType const* type = g_head.load(std::memory_order_acquire); type; type = type->next)
        visit(*type);
}

} // namespace vumo::gui
