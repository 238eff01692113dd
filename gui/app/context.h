#pragma once

// The App as seen from inside one entity's update (or its construction): it knows which entity
// it serves, so it can notify, emit events, and register callbacks that go with the entity.
// A Context converts to App&, so it can be passed wherever the App is wanted.
//
// The member templates are defined in gui/app/app.h.

#include "gui/app/entity.h"
#include "gui/app/subscription.h"
#include "gui/forward.h"

#include <functional>

namespace vumo::gui {

class AppRef {
public:
    explicit AppRef(App& app)
        : m_app(&app)
    {
    }
    App& app() const { return *m_app; }
    operator App&() const { return *m_app; }

private:
    App* m_app;
};

// The App as a task sees it. Tasks run only while their App lives (it destroys them when it goes),
// and each step of a task runs inside an update, so the App may be used directly between awaits.
class AsyncApp : public AppRef {
public:
    explicit AsyncApp(App& app)
        : AppRef(app)
    {
    }
};

template<class T> class Context : public AppRef {
public:
    Context(App& app, EntityId id)
        : AppRef(app)
        , m_id(id)
    {
    }
    Context(Context const&) = delete;
    Context& operator=(Context const&) = delete;

    EntityId entity_id() const { return m_id; }
    // A strong handle to this entity. Kept inside the entity's own callbacks it would keep the
    // entity alive for ever: callbacks hold weak_entity().
    Entity<T> entity() const;
    WeakEntity<T> weak_entity() const;

    // Tells observers this entity changed and marks the windows that read it for drawing.
    void notify();
    // Hands `event` to this entity's subscribers of E.
    template<class E> void emit(E event);

    // f(T&, Entity<U> const&, Context<T>&) after each notify of `other`; returning false (when f
    // returns bool) ends the observation, as does the release of either entity.
    template<class U, class F> Subscription observe(Entity<U> const& other, F f);
    // f(T&, Entity<U> const&, E const&, Context<T>&) for each E that `other` emits; returning
    // false (when f returns bool) ends the subscription.
    template<class E, class U, class F> Subscription subscribe(Entity<U> const& other, F f);

    // Runs f(App&) once the current update and its effects are done.
    void defer(std::move_only_function<void(App&)> f);

    // Starts a foreground task: f(WeakEntity<T>, AsyncApp) returns a Task; the callable is kept
    // alive as long as the task runs, so its captures are safe to use across awaits.
    template<class F> auto spawn(F f);

private:
    EntityId m_id;
};

} // namespace vumo::gui
