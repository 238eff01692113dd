#pragma once

// Named actions: what a key binding gives and what views listen for. An action type is declared
// with GUI_ACTION, which also registers it under its full name ("explorer::SelectNext"), so that
// the user's shortcuts and the command palette can name it in text and build it again:
//
//     GUI_ACTION(explorer, SelectNext, "")
//     GUI_ACTION(explorer, CopyAsPath, "Ctrl+Shift+C: quoted paths of the selection.")
//
// The macro opens the namespace it is given inside the one it is written in, so an action
// declared in `vumo::app` is the type `vumo::app::explorer::SelectNext`.

#include "gui/forward.h"
#include "platform/error.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

namespace vumo::gui {

// What the registry knows of one action type. Each is constant data with a fixed address, and
// doubles as the node of the registry's list; only the registrar writes `next`, once, before the
// node is published.
struct ActionType {
    std::string_view name;
    std::string_view description;
    std::unique_ptr<Action> (*build)();
    ActionType const* next = nullptr;
};

// The identity of an action type: the address of its ActionType record.
class ActionTypeId {
public:
    constexpr explicit ActionTypeId(ActionType const& type)
        : m_type(&type)
    {
    }

    ActionType const& info() const { return *m_type; }
    std::string_view name() const { return m_type->name; }

    friend bool operator==(ActionTypeId, ActionTypeId) = default;

private:
    friend struct std::hash<ActionTypeId>;
    ActionType const* m_type;
};

class Action {
public:
    virtual ~Action() = default;

    virtual ActionTypeId type() const = 0;
    virtual std::unique_ptr<Action> clone() const = 0;
    // Same type and same data; actions without data are equal to every action of their type.
    virtual bool equals(Action const& other) const = 0;
    // The registered name, such as "explorer::SelectNext".
    virtual std::string_view name() const = 0;

    template<class A> bool is() const { return type() == A::type_id(); }
    template<class A> A const* as() const { return is<A>() ? static_cast<A const*>(this) : nullptr; }

protected:
    Action() = default;
    Action(Action const&) = default;
    Action& operator=(Action const&) = default;
};

template<class A> std::unique_ptr<Action> build_action() { return std::make_unique<A>(); }

// The common part of every action type `Derived`, which provides `s_action_type`.
template<class Derived> class ActionBase : public Action {
public:
    static ActionTypeId type_id() { return ActionTypeId(Derived::s_action_type); }

    ActionTypeId type() const override { return type_id(); }
    std::unique_ptr<Action> clone() const override
    {
        return std::make_unique<Derived>(static_cast<Derived const&>(*this));
    }
    bool equals(Action const& other) const override
    {
        if (other.type() != type())
            return false;
        if constexpr (std::equality_comparable<Derived>)
            return static_cast<Derived const&>(*this) == static_cast<Derived const&>(other);
        else
            return true;
    }
    std::string_view name() const override { return Derived::s_action_type.name; }
};

// Links an action type into the registry. Registrars run during static initialisation, possibly
// from several threads when a DLL loads, so the push is a compare-and-swap on the list head.
class ActionRegistrar {
public:
    explicit ActionRegistrar(ActionType& type);
};

class ActionRegistry {
public:
    // The registered type of that full name. Two types of one name are a broken invariant.
    static ActionType const* find(std::string_view name);
    // A new action of the named type, built with its default values.
    static Result<std::unique_ptr<Action>> build(std::string_view name);
    // Every registered type, most recently registered first.
    static void for_each(std::function<void(ActionType const&)> const& visit);
};

// The built-in no-op action: bound in a deeper key context, it switches off the bindings of the
// same keystroke in the contexts around it, so that the key reaches the focused element as
// ordinary input.
struct NoAction final : ActionBase<NoAction> {
    static inline constinit ActionType s_action_type { "gui::NoAction", "Leaves the key to the focused element.",
        &build_action<NoAction> };
};
inline ActionRegistrar const g_no_action_registrar { NoAction::s_action_type };

} // namespace vumo::gui

template<> struct std::hash<vumo::gui::ActionTypeId> {
    size_t operator()(vumo::gui::ActionTypeId id) const noexcept { return std::hash<void const*>()(id.m_type); }
};

#define GUI_ACTION(ns, Name, doc)                                                            \
    namespace ns {                                                                           \
    struct Name final : ::vumo::gui::ActionBase<Name> {                                      \
        static inline constinit ::vumo::gui::ActionType s_action_type { #ns "::" #Name, doc, \
            &::vumo::gui::build_action<Name> };                                              \
    };                                                                                       \
    inline ::vumo::gui::ActionRegistrar const Name##_registrar { Name::s_action_type };      \
    }
