#pragma once

// Entities are the state of the application: models and views alike live in the App, which
// hands out handles to them. An Entity<T> is a strong handle (a reference count keeps the
// entity alive); a WeakEntity<T> does not keep it alive, and going through one whose entity is
// gone gives the error value Released instead of a crash.
//
// Handles belong to the UI thread. A weak handle may be copied to and dropped on other threads
// (inside a closure sent to the background executor, say), but it is only used on the UI thread.
//
// The operations that need the App (read, update) are defined in gui/app/app.h.

#include "gui/app/type_id.h"
#include "gui/forward.h"
#include "platform/forward.h"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace vumo::gui {

class AnyWeakEntity;

// Slot and generation in the App's entity table. A slot is reused after its entity is released,
// with a new generation, so a stale id never reaches the new entity.
struct EntityId {
    uint32_t index = 0;
    uint32_t generation = 0; // 0 names no entity

    explicit operator bool() const { return generation != 0; }
    friend bool operator==(EntityId, EntityId) = default;
    friend auto operator<=>(EntityId, EntityId) = default;
};

// What a weak handle gives when its entity has been released.
struct Released {
    friend bool operator==(Released, Released) = default;
};

namespace detail {

// The reference counts and generations of one App's entities. Shared by the App and every
// handle, so that a handle may outlive its App.
class EntityRefs {
public:
    // A new id with one strong reference (the handle being made).
    EntityId allocate();
    // Makes the slot reusable under a new generation.
    void free(uint32_t index);

    void retain(EntityId id) { ++m_slots[id.index].strong; }
    void release(EntityId id)
    {
        if (--m_slots[id.index].strong == 0)
            m_dropped.push_back(id);
    }
    // A new strong reference if the entity still has one: a weak handle's upgrade.
    bool try_retain(EntityId id);
    bool is_alive(EntityId id) const;
    // The slot still holds this generation (the entity may have no strong handle left).
    bool is_current(EntityId id) const;
    uint32_t strong_count(EntityId id) const;
    // The App is gone: no entity is alive any more, whatever handles are left.
    void close() { m_closed = true; }
    // Entities whose last strong handle went since the last call; the App releases them.
    std::vector<EntityId> take_dropped() { return std::exchange(m_dropped, {}); }
    bool has_dropped() const { return !m_dropped.empty(); }

private:
    struct Slot {
        uint32_t strong = 0;
        uint32_t generation = 1;
    };
    std::vector<Slot> m_slots;
    std::vector<uint32_t> m_free;
    std::vector<EntityId> m_dropped;
    bool m_closed = false;
};

} // namespace detail

// A strong handle to an entity of any type.
class AnyEntity {
public:
    AnyEntity() = default;
    AnyEntity(AnyEntity const& other)
        : m_id(other.m_id)
        , m_type(other.m_type)
        , m_refs(other.m_refs)
    {
        if (m_refs)
            m_refs->retain(m_id);
    }
    AnyEntity(AnyEntity&& other) noexcept
        : m_id(std::exchange(other.m_id, {}))
        , m_type(std::exchange(other.m_type, nullptr))
        , m_refs(std::move(other.m_refs))
    {
    }
    AnyEntity& operator=(AnyEntity other) noexcept
    {
        std::swap(m_id, other.m_id);
        std::swap(m_type, other.m_type);
        std::swap(m_refs, other.m_refs);
        return *this;
    }
    ~AnyEntity()
    {
        if (m_refs)
            m_refs->release(m_id);
    }

    EntityId id() const { return m_id; }
    TypeId type() const { return m_type; }
    explicit operator bool() const { return m_refs != nullptr; }

    AnyWeakEntity downgrade() const;
    // The typed handle, when the entity is a T.
    template<class T> std::optional<Entity<T>> downcast() const;

    friend bool operator==(AnyEntity const& a, AnyEntity const& b) { return a.m_id == b.m_id && a.m_refs == b.m_refs; }

protected:
    // Adopts one strong reference that the caller has already counted.
    AnyEntity(EntityId id, TypeId type, std::shared_ptr<detail::EntityRefs> refs)
        : m_id(id)
        , m_type(type)
        , m_refs(std::move(refs))
    {
    }

    friend class App;
    friend class AnyWeakEntity;

    EntityId m_id;
    TypeId m_type = nullptr;
    std::shared_ptr<detail::EntityRefs> m_refs;
};

template<class T> class Entity : public AnyEntity {
public:
    Entity() = default;

    // The entity's state. A broken invariant when the handle is empty, belongs to another App, or
    // the entity is being updated right now.
    T const& read(App const& app) const;

    // Calls f(T&, Context<T>&) inside an update of the App and gives back what f returns. Effects
    // queued meanwhile (notify, emit, defer) run when the outermost update returns. Updating an
    // entity that is being updated already is a broken invariant.
    template<class F> decltype(auto) update(App& app, F&& f) const;

    WeakEntity<T> downgrade() const;

private:
    friend class App;
    friend class AnyEntity;
    friend class Context<T>;
    friend class WeakEntity<T>;

    Entity(EntityId id, std::shared_ptr<detail::EntityRefs> refs)
        : AnyEntity(id, type_id<T>(), std::move(refs))
    {
    }
};

// A handle that does not keep its entity alive.
class AnyWeakEntity {
public:
    AnyWeakEntity() = default;

    EntityId id() const { return m_id; }
    TypeId type() const { return m_type; }
    // A strong handle while the entity has one somewhere else.
    std::optional<AnyEntity> upgrade() const;
    bool is_released() const;

    friend bool operator==(AnyWeakEntity const& a, AnyWeakEntity const& b)
    {
        return a.m_id == b.m_id && !a.m_refs.owner_before(b.m_refs) && !b.m_refs.owner_before(a.m_refs);
    }

protected:
    friend class AnyEntity;
    AnyWeakEntity(EntityId id, TypeId type, std::weak_ptr<detail::EntityRefs> refs)
        : m_id(id)
        , m_type(type)
        , m_refs(std::move(refs))
    {
    }

    EntityId m_id;
    TypeId m_type = nullptr;
    std::weak_ptr<detail::EntityRefs> m_refs;
};

template<class T> class WeakEntity : public AnyWeakEntity {
public:
    WeakEntity() = default;

    std::optional<Entity<T>> upgrade() const;

    // f(T&, Context<T>&) inside an update, or Released when the entity is gone. A value is
    // returned, never a reference: the entity may go before the caller looks at it.
    template<class F>
    auto update(App& app, F&& f) const -> Result<std::invoke_result_t<F, T&, Context<T>&>, Released>;

    // f(T const&), or Released when the entity is gone.
    template<class F>
    auto read(App const& app, F&& f) const -> Result<std::invoke_result_t<F, T const&>, Released>;

private:
    friend class Entity<T>;
    friend class Context<T>;
    explicit WeakEntity(AnyWeakEntity weak)
        : AnyWeakEntity(std::move(weak))
    {
    }
};

inline AnyWeakEntity AnyEntity::downgrade() const { return AnyWeakEntity(m_id, m_type, m_refs); }

template<class T> std::optional<Entity<T>> AnyEntity::downcast() const
{
    if (!m_refs || m_type != type_id<T>())
        return std::nullopt;
    m_refs->retain(m_id);
    return Entity<T>(m_id, m_refs);
}

inline std::optional<AnyEntity> AnyWeakEntity::upgrade() const
{
    auto refs = m_refs.lock();
    if (!refs || !refs->try_retain(m_id))
        return std::nullopt;
    return AnyEntity(m_id, m_type, std::move(refs));
}

inline bool AnyWeakEntity::is_released() const
{
    auto refs = m_refs.lock();
    return !refs || !refs->is_alive(m_id);
}

template<class T> WeakEntity<T> Entity<T>::downgrade() const { return WeakEntity<T>(AnyEntity::downgrade()); }

template<class T> std::optional<Entity<T>> WeakEntity<T>::upgrade() const
{
    auto strong = AnyWeakEntity::upgrade();
    if (!strong)
        return std::nullopt;
    return strong->template downcast<T>();
}

} // namespace vumo::gui

template<> struct std::hash<vumo::gui::EntityId> {
    size_t operator()(vumo::gui::EntityId id) const noexcept
    {
        return std::hash<uint64_t>()((uint64_t(id.generation) << 32) | id.index);
    }
};
