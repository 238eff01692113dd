#include "gui/app/app.h"

#include "gui/window/window.h"

#include <algorithm>
#include <string>

namespace vumo::gui {

// ---- Reference counts

namespace detail {

EntityId EntityRefs::allocate()
{
    uint32_t index;
    if (!m_free.empty()) {
        index = m_free.back();
        m_free.pop_back();
    } else {
        index = static_cast<uint32_t>(m_slots.size());
        m_slots.emplace_back();
    }
    m_slots[index].strong = 1;
    return EntityId { index, m_slots[index].generation };
}

void EntityRefs::free(uint32_t index)
{
    auto& slot = m_slots[index];
    slot.strong = 0;
    // Generation 0 names no entity: skip it when the counter wraps.
    if (++slot.generation == 0)
        slot.generation = 1;
    m_free.push_back(index);
}

bool EntityRefs::try_retain(EntityId id)
{
    if (!is_alive(id))
        return false;
    ++m_slots[id.index].strong;
    return true;
}

bool EntityRefs::is_alive(EntityId id) const
{
    return !m_closed && id.index < m_slots.size() && m_slots[id.index].generation == id.generation
        && m_slots[id.index].strong > 0;
}

bool EntityRefs::is_current(EntityId id) const
{
    return id.index < m_slots.size() && m_slots[id.index].generation == id.generation;
}

uint32_t EntityRefs::strong_count(EntityId id) const
{
    return id.index < m_slots.size() && m_slots[id.index].generation == id.generation ? m_slots[id.index].strong : 0;
}

} // namespace detail

// ---- App

App::App(std::unique_ptr<Platform> platform)
    : m_platform(std::move(platform))
    , m_thread(std::this_thread::get_id())
    , m_refs(std::make_shared<detail::EntityRefs>())
    , m_observers(std::make_shared<detail::SubscriberSet<EntityId, ObserverFn>>())
    , m_event_subscribers(std::make_shared<detail::SubscriberSet<EntityId, EventFn>>())
    , m_executor(
          m_platform->clock(), m_platform->background_executor(), [platform = m_platform.get()] { platform->wake(); })
{
}

App::~App()
{
    // Windows first: they hold listeners, element state and the App itself.
    m_platform->close_windows();
    // Effects still queued are dropped; every entity and global goes, whatever holds a handle.
    // Destroying one value may drop handles to others, so values are taken out before any is
    // destroyed, until none is left.
    m_flushing = true;
    // Tasks first: their frames hold handles and may be waiting on entities' channels.
    m_executor.shut_down();
    m_refs->close();
    m_events.clear();
    m_notifies.clear();
    m_deferred.clear();
    m_quit_handlers.clear();
    m_window_closed_handlers.clear();
    m_globals.clear();
    for (;;) {
        std::vector<std::unique_ptr<detail::AnyBox>> values;
        for (auto& slot : m_entities) {
            if (slot.value)
                values.push_back(std::move(slot.value));
        }
        if (values.empty())
            break;
        values.clear();
    }
}

App::UpdateScope::UpdateScope(App& app)
    : app(app)
{
    app.check_thread();
    ++app.m_update_depth;
}

App::UpdateScope::~UpdateScope()
{
    if (--app.m_update_depth == 0)
        app.flush_effects();
}

void App::check_thread() const
{
    if (std::this_thread::get_id() != m_thread)
        fatal("the App was used outside the UI thread");
}

EntityId App::reserve_entity(TypeId type)
{
    EntityId const id = m_refs->allocate();
    if (id.index >= m_entities.size())
        m_entities.resize(id.index + 1);
    // Leased while it is being built: reading it from its own constructor is a broken invariant.
    m_entities[id.index] = EntitySlot { nullptr, type, true };
    return id;
}

void App::fill_entity(EntityId id, std::unique_ptr<detail::AnyBox> value)
{
    auto& slot = m_entities[id.index];
    slot.value = std::move(value);
    slot.leased = false;
}

App::EntitySlot& App::checked_slot(AnyEntity const& handle, char const* what)
{
    if (!handle)
        fatal(std::string(what) + " an empty entity handle");
    if (handle.m_refs != m_refs)
        fatal(std::string(what) + " an entity of another App");
    if (!m_refs->is_alive(handle.id()) || handle.id().index >= m_entities.size())
        fatal(std::string(what) + " an entity that was released");
    auto& slot = m_entities[handle.id().index];
    if (slot.leased)
        fatal(std::string(what) + " an entity that is being updated");
    if (!slot.value)
        fatal(std::string(what) + " an entity that was released");
    return slot;
}

detail::AnyBox const& App::read_entity(AnyEntity const& handle) const
{
    auto& slot = const_cast<App*>(this)->checked_slot(handle, "read of");
    const_cast<App*>(this)->m_render_tracker.record_read(handle.id());
    return *slot.value;
}

detail::AnyBox& App::lease_entity(AnyEntity const& handle)
{
    auto& slot = checked_slot(handle, "update of");
    slot.leased = true;
    m_render_tracker.record_read(handle.id());
    return *slot.value;
}

void App::end_lease(EntityId id) { m_entities[id.index].leased = false; }

AnyEntity App::strong_handle(EntityId id, TypeId type)
{
    if (!m_refs->try_retain(id))
        fatal("a context used after its entity was released");
    return AnyEntity(id, type, m_refs);
}

size_t App::entity_count() const
{
    return static_cast<size_t>(std::count_if(
        m_entities.begin(), m_entities.end(), [](EntitySlot const& slot) { return slot.type != nullptr; }));
}

// ---- Effects

void App::notify(EntityId entity)
{
    update([&](App& app) {
        if (!app.m_notify_pending.insert(entity).second)
            return;
        // The notify holds the entity until its observers have heard of it.
        if (entity.index < app.m_entities.size() && app.m_refs->is_alive(entity))
            app.m_notifies.push_back(app.strong_handle(entity, app.m_entities[entity.index].type));
        else
            app.m_notify_pending.erase(entity);
    });
}

void App::push_event(AnyEntity emitter, TypeId type, EventPayload payload)
{
    update([&](App& app) { app.m_events.push_back(PendingEvent { std::move(emitter), type, std::move(payload) }); });
}

void App::defer(std::move_only_function<void(App&)> f)
{
    update([&](App& app) { app.m_deferred.push_back(std::move(f)); });
}

Subscription App::add_observer(EntityId entity, ObserverFn f) { return m_observers->insert(entity, std::move(f)); }

Subscription App::add_event_subscriber(EntityId entity, EventFn f)
{
    return m_event_subscribers->insert(entity, std::move(f));
}

void App::flush_effects()
{
    if (m_flushing)
        return;
    m_flushing = true;
    // Callbacks run as updates of their own, nested in this flush: their effects join the queue.
    ++m_update_depth;
    for (;;) {
        if (!m_events.empty()) {
            PendingEvent event = std::move(m_events.front());
            m_events.pop_front();
            m_event_subscribers->retain(event.emitter.id(),
                [&](EventFn& subscriber) { return subscriber(event.emitter, event.type, event.payload.get(), *this); });
            continue;
        }
        if (!m_notifies.empty()) {
            AnyEntity entity = std::move(m_notifies.front());
            m_notifies.pop_front();
            m_notify_pending.erase(entity.id());
            m_render_tracker.entity_notified(entity.id());
            m_observers->retain(entity.id(), [&](ObserverFn& observer) { return observer(entity, *this); });
            continue;
        }
        if (release_dropped())
            continue;
        if (!m_deferred.empty()) {
            auto deferred = std::move(m_deferred.front());
            m_deferred.pop_front();
            deferred(*this);
            continue;
        }
        break;
    }
    --m_update_depth;
    m_flushing = false;
}

bool App::release_dropped()
{
    auto dropped = m_refs->take_dropped();
    if (dropped.empty())
        return false;
    std::vector<std::unique_ptr<detail::AnyBox>> values;
    for (EntityId const id : dropped) {
        // Already freed (dropped twice in one batch), or never filled: nothing to release.
        if (!m_refs->is_current(id) || m_refs->strong_count(id) != 0 || id.index >= m_entities.size()
            || !m_entities[id.index].type)
            continue;
        auto& slot = m_entities[id.index];
        if (slot.leased)
            fatal("an entity was released while it was being updated");
        m_observers->remove_key(id);
        m_event_subscribers->remove_key(id);
        m_render_tracker.entity_released(id);
        values.push_back(std::move(slot.value));
        slot = EntitySlot {};
        m_refs->free(id.index);
    }
    // Destroyed after the bookkeeping: their destructors may drop further handles, released in
    // the next round.
    values.clear();
    return true;
}

// ---- Loop

void App::run() { m_platform->run(*this); }

Result<WindowId> App::open_window(WindowOptions const& options, RootBuilder root)
{
    check_thread();
    return m_platform->open_window(*this, options, std::move(root));
}

Result<WindowId> Platform::open_window(App&, WindowOptions const&, RootBuilder)
{
    return Error::from_kind(ErrorKind::Unsupported, "this platform has no screen to open windows on");
}

void App::quit()
{
    update([](App& app) {
        auto handlers = std::move(app.m_quit_handlers);
        for (auto& handler : handlers)
            handler(app);
    });
    m_platform->quit();
}

void App::on_quit(std::move_only_function<void(App&)> handler) { m_quit_handlers.push_back(std::move(handler)); }

void App::on_window_closed(std::move_only_function<void(App&)> handler)
{
    m_window_closed_handlers.push_back(std::move(handler));
}

void App::window_closed()
{
    // Not from inside the window's own teardown: a handler may open windows or quit.
    (void)m_executor.post([](App& app) {
        app.update([](App& app) {
            // A handler may register another: it runs from the next closed window on.
            auto handlers = std::move(app.m_window_closed_handlers);
            app.m_window_closed_handlers.clear();
            for (auto& handler : handlers)
                handler(app);
            for (auto& added : app.m_window_closed_handlers)
                handlers.push_back(std::move(added));
            app.m_window_closed_handlers = std::move(handlers);
        });
    });
}

bool App::run_pending()
{
    bool did_work = m_executor.run_posted(*this);
    did_work |= m_executor.fire_due_timers();
    did_work |= m_executor.run_ready(*this);
    // Handles dropped outside any update wait for the next flush: run one.
    if (m_refs->has_dropped()) {
        did_work = true;
        update([](App&) {});
    }
    return did_work;
}

std::optional<Instant> App::next_deadline() const { return m_executor.next_deadline(); }

} // namespace vumo::gui
