#pragma once

// The App owns the application's state: entities, global stores, the queue of effects, and the
// executor of foreground tasks. Everything here runs on the UI thread (the thread that made the
// App); other threads reach it only through post_to_ui, channel senders and the background
// executor.
//
// Updates nest. The effects of an update (notify, emit, defer, and the release of entities whose
// last strong handle went) are queued and run when the outermost update returns, in this order
// until none is left: events, then observers, then releases, then deferred calls. Each effect
// reaches all its callbacks before the next is picked, by that rank: an event emitted by an
// observer is delivered after the notify's other observers and before any deferred call.

#include "gui/app/context.h"
#include "gui/app/entity.h"
#include "gui/app/fatal.h"
#include "gui/app/render_tracker.h"
#include "gui/app/subscriber_set.h"
#include "gui/app/subscription.h"
#include "gui/app/type_id.h"
#include "gui/exec/executor.h"
#include "gui/exec/task.h"
#include "gui/platform/platform.h"
#include "gui/window/root_builder.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace vumo::gui {

namespace detail {

struct AnyBox {
    virtual ~AnyBox() = default;
};

template<class T> struct Box final : AnyBox {
    // Made in place from what `make` returns, so T need not be movable.
    template<class F>
    Box(std::in_place_t, F&& make)
        : value(std::forward<F>(make)())
    {
    }
    T value;
};

// Whether a callback wants to go on: a callback returning void always does.
template<class F, class... Args> bool keep_going(F& f, Args&&... args)
{
    if constexpr (std::is_void_v<std::invoke_result_t<F&, Args...>>) {
        std::invoke(f, std::forward<Args>(args)...);
        return true;
    } else {
        return static_cast<bool>(std::invoke(f, std::forward<Args>(args)...));
    }
}

template<class T> class EntityLease;

} // namespace detail

class App : public LoopHandler {
public:
    explicit App(std::unique_ptr<Platform> platform);
    App(App const&) = delete;
    App& operator=(App const&) = delete;
    ~App() override;

    // A new entity: build(Context<T>&) returns its state. The context serves the new entity, so
    // it can register observers and subscriptions that live as long as the entity.
    template<class T, class F> Entity<T> make(F&& build);

    // Runs f(App&) as an update: effects queued inside run when the outermost update returns.
    template<class F> decltype(auto) update(F&& f);

    // f(Entity<U> const&, App&) after each notify of `entity`; returning false (when f returns
    // bool) ends the observation, as does the release of the entity.
    template<class U, class F> Subscription observe(Entity<U> const& entity, F f);
    // f(Entity<U> const&, E const&, App&) for each E that `entity` emits; returning false (when f
    // returns bool) ends the subscription.
    template<class E, class U, class F> Subscription subscribe(Entity<U> const& entity, F f);

    // Tells the entity's observers it changed and marks the windows that read it for drawing.
    void notify(EntityId entity);

    // Runs f once the current update and the effects before it are done (at once, when no
    // update is running).
    void defer(std::move_only_function<void(App&)> f);

    // Global stores, one per type. Reading one that was never set is a broken invariant.
    template<class T> T& global();
    template<class T> T const& global() const;
    template<class T> bool has_global() const { return m_globals.contains(type_id<T>()); }
    template<class T> void set_global(T value);

    // Starts a foreground task: f(AsyncApp) returns a Task; the callable is kept alive as long as
    // the task runs, so its captures are safe to use across awaits.
    template<class F> auto spawn(F f);
    Executor& executor() { return m_executor; }

    // A window on screen (on platforms that have one), drawn by `root`; it lives until the user or
    // the program closes it.
    Result<WindowId> open_window(WindowOptions const& options, RootBuilder root);

    // Runs the UI loop until quit().
    void run();
    // Runs the quit handlers, then stops the UI loop.
    void quit();
    void on_quit(std::move_only_function<void(App&)> handler);
    // Runs after any window has closed, in the order registered, for as long as the application
    // lives: on the next turn of the loop, when the window and the popups it owned are gone, so
    // `platform().windows()` tells what is left.
    void on_window_closed(std::move_only_function<void(App&)> handler);
    // Platforms call this once a window is gone, whoever closed it.
    void window_closed();

    Platform& platform() { return *m_platform; }
    Clock& clock() { return m_platform->clock(); }

    // Windows: which entities each render read, and which windows need drawing.
    RenderTracker& render_tracker() { return m_render_tracker; }
    void redraw_all_windows() { m_render_tracker.mark_all_dirty(); }

    // One turn of the UI loop: posted work, due timers and ready tasks, then the effects they
    // queued. False when there was nothing to do.
    bool run_pending() override;
    std::optional<Instant> next_deadline() const override;

    // How many entities are alive (not yet released).
    size_t entity_count() const;

private:
    template<class T> friend class Entity;
    template<class T> friend class WeakEntity;
    template<class T> friend class Context;
    template<class T> friend class detail::EntityLease;

    using ObserverFn = std::move_only_function<bool(AnyEntity const&, App&)>;
    using EventFn = std::move_only_function<bool(AnyEntity const&, TypeId, void const*, App&)>;
    using EventPayload = std::unique_ptr<void, void (*)(void*)>;

    struct EntitySlot {
        std::unique_ptr<detail::AnyBox> value;
        TypeId type = nullptr;
        bool leased = false;
    };

    struct PendingEvent {
        AnyEntity emitter;
        TypeId type;
        EventPayload payload;
    };

    struct UpdateScope {
        explicit UpdateScope(App& app);
        ~UpdateScope();
        App& app;
    };

    // Entity storage (app.cpp).
    EntityId reserve_entity(TypeId type);
    void fill_entity(EntityId id, std::unique_ptr<detail::AnyBox> value);
    EntitySlot& checked_slot(AnyEntity const& handle, char const* what);
    detail::AnyBox const& read_entity(AnyEntity const& handle) const;
    detail::AnyBox& lease_entity(AnyEntity const& handle);
    void end_lease(EntityId id);
    AnyEntity strong_handle(EntityId id, TypeId type);

    void push_event(AnyEntity emitter, TypeId type, EventPayload payload);
    Subscription add_observer(EntityId entity, ObserverFn f);
    Subscription add_event_subscriber(EntityId entity, EventFn f);

    void flush_effects();
    bool release_dropped();
    void check_thread() const;

    std::unique_ptr<Platform> m_platform;
    std::thread::id m_thread;

    std::shared_ptr<detail::EntityRefs> m_refs;
    std::vector<EntitySlot> m_entities;
    std::unordered_map<TypeId, std::unique_ptr<detail::AnyBox>> m_globals;

    std::shared_ptr<detail::SubscriberSet<EntityId, ObserverFn>> m_observers;
    std::shared_ptr<detail::SubscriberSet<EntityId, EventFn>> m_event_subscribers;

    std::deque<PendingEvent> m_events;
    std::deque<AnyEntity> m_notifies;
    std::unordered_set<EntityId> m_notify_pending;
    std::deque<std::move_only_function<void(App&)>> m_deferred;
    int m_update_depth = 0;
    bool m_flushing = false;

    RenderTracker m_render_tracker;
    std::vector<std::move_only_function<void(App&)>> m_quit_handlers;
    std::vector<std::move_only_function<void(App&)>> m_window_closed_handlers;
    Executor m_executor;
};

namespace detail {

// An entity's state taken for an update: while it lives, reading or updating the entity again is
// a broken invariant.
template<class T> class EntityLease {
public:
    EntityLease(App& app, AnyEntity const& handle)
        : m_app(app)
        , m_id(handle.id())
        , m_value(static_cast<Box<T>&>(app.lease_entity(handle)).value)
    {
    }
    EntityLease(EntityLease const&) = delete;
    EntityLease& operator=(EntityLease const&) = delete;
    ~EntityLease() { m_app.end_lease(m_id); }
    T& value() { return m_value; }

private:
    App& m_app;
    EntityId m_id;
    T& m_value;
};

} // namespace detail

// ---- App templates

template<class F> decltype(auto) App::update(F&& f)
{
    UpdateScope scope(*this);
    return std::invoke(std::forward<F>(f), *this);
}

template<class T, class F> Entity<T> App::make(F&& build)
{
    return update([&](App& app) {
        Entity<T> handle(app.reserve_entity(type_id<T>()), app.m_refs);
        Context<T> cx(app, handle.id());
        app.fill_entity(handle.id(),
            std::make_unique<detail::Box<T>>(std::in_place, [&]() -> T { return std::invoke(build, cx); }));
        return handle;
    });
}

template<class U, class F> Subscription App::observe(Entity<U> const& entity, F f)
{
    return add_observer(entity.id(), [f = std::move(f)](AnyEntity const& observed, App& app) mutable {
        auto typed = observed.template downcast<U>();
        return detail::keep_going(f, std::as_const(*typed), app);
    });
}

template<class E, class U, class F> Subscription App::subscribe(Entity<U> const& entity, F f)
{
    return add_event_subscriber(
        entity.id(), [f = std::move(f)](AnyEntity const& emitter, TypeId type, void const* event, App& app) mutable {
            if (type != type_id<E>())
                return true;
            auto typed = emitter.template downcast<U>();
            return detail::keep_going(f, std::as_const(*typed), *static_cast<E const*>(event), app);
        });
}

template<class F> auto App::spawn(F f) { return m_executor.spawn(detail::run_owned(std::move(f), AsyncApp(*this))); }

template<class T> T& App::global()
{
    auto global = m_globals.find(type_id<T>());
    if (global == m_globals.end())
        fatal("a global store was read before it was set");
    return static_cast<detail::Box<T>&>(*global->second).value;
}

template<class T> T const& App::global() const { return const_cast<App*>(this)->global<T>(); }

template<class T> void App::set_global(T value)
{
    m_globals[type_id<T>()] = std::make_unique<detail::Box<T>>(std::in_place, [&]() -> T { return std::move(value); });
}

// ---- Entity templates

template<class T> T const& Entity<T>::read(App const& app) const
{
    return static_cast<detail::Box<T> const&>(app.read_entity(*this)).value;
}

template<class T> template<class F> decltype(auto) Entity<T>::update(App& app, F&& f) const
{
    return app.update([&](App& app) -> decltype(auto) {
        detail::EntityLease<T> lease(app, *this);
        Context<T> cx(app, id());
        return std::invoke(std::forward<F>(f), lease.value(), cx);
    });
}

template<class T>
template<class F>
auto WeakEntity<T>::update(App& app, F&& f) const -> Result<std::invoke_result_t<F, T&, Context<T>&>, Released>
{
    using R = std::invoke_result_t<F, T&, Context<T>&>;
    static_assert(!std::is_reference_v<R>, "an update through a weak handle returns a value");
    auto strong = upgrade();
    if (!strong)
        return std::unexpected(Released {});
    if constexpr (std::is_void_v<R>) {
        strong->update(app, std::forward<F>(f));
        return {};
    } else {
        return strong->update(app, std::forward<F>(f));
    }
}

template<class T>
template<class F>
auto WeakEntity<T>::read(App const& app, F&& f) const -> Result<std::invoke_result_t<F, T const&>, Released>
{
    using R = std::invoke_result_t<F, T const&>;
    static_assert(!std::is_reference_v<R>, "a read through a weak handle returns a value");
    auto strong = upgrade();
    if (!strong)
        return std::unexpected(Released {});
    if constexpr (std::is_void_v<R>) {
        std::invoke(std::forward<F>(f), strong->read(app));
        return {};
    } else {
        return std::invoke(std::forward<F>(f), strong->read(app));
    }
}

// ---- Context templates

template<class T> Entity<T> Context<T>::entity() const
{
    auto strong = app().strong_handle(m_id, type_id<T>());
    return *strong.template downcast<T>();
}

template<class T> WeakEntity<T> Context<T>::weak_entity() const { return entity().downgrade(); }

template<class T> void Context<T>::notify() { app().notify(m_id); }

template<class T> template<class E> void Context<T>::emit(E event)
{
    App::EventPayload payload(new E(std::move(event)), [](void* p) { delete static_cast<E*>(p); });
    app().push_event(app().strong_handle(m_id, type_id<T>()), type_id<E>(), std::move(payload));
}

template<class T> template<class U, class F> Subscription Context<T>::observe(Entity<U> const& other, F f)
{
    return app().observe(other, [self = weak_entity(), f = std::move(f)](Entity<U> const& observed, App& app) mutable {
        auto go_on
            = self.update(app, [&](T& state, Context<T>& cx) { return detail::keep_going(f, state, observed, cx); });
        return go_on.value_or(false);
    });
}

template<class T> template<class E, class U, class F> Subscription Context<T>::subscribe(Entity<U> const& other, F f)
{
    return app().template subscribe<E>(
        other, [self = weak_entity(), f = std::move(f)](Entity<U> const& emitter, E const& event, App& app) mutable {
            auto go_on = self.update(
                app, [&](T& state, Context<T>& cx) { return detail::keep_going(f, state, emitter, event, cx); });
            return go_on.value_or(false);
        });
}

template<class T> void Context<T>::defer(std::move_only_function<void(App&)> f) { app().defer(std::move(f)); }

template<class T> template<class F> auto Context<T>::spawn(F f)
{
    return app().executor().spawn(detail::run_owned(std::move(f), weak_entity(), AsyncApp(app())));
}

} // namespace vumo::gui
