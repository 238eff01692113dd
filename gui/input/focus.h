#pragma once

// Focus handles. A view creates a handle for each element that may take keyboard focus and keeps
// it across frames; the element tracks the handle while it is drawn. Copies share one identity
// and one tab-stop setting; once the last copy is gone, the identity is dead and a window that
// had focused it has no focus.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace vumo::gui {

class FocusId {
public:
    constexpr FocusId() = default;
    constexpr explicit FocusId(uint64_t value)
        : m_value(value)
    {
    }
    constexpr uint64_t value() const { return m_value; }
    friend constexpr bool operator==(FocusId, FocusId) = default;

private:
    uint64_t m_value = 0;
};

class WeakFocusHandle;

class FocusHandle {
public:
    // A new identity, not a tab stop, tab index 0.
    FocusHandle();

    FocusId id() const { return m_state->id; }

    // Whether Tab and Shift+Tab stop at the element, and where: stops go by tab index, then in
    // paint order. The setting belongs to the identity, so every copy sees it.
    FocusHandle& tab_stop(bool on)
    {
        m_state->tab_stop = on;
        return *this;
    }
    FocusHandle& tab_index(int index)
    {
        m_state->tab_index = index;
        return *this;
    }
    bool is_tab_stop() const { return m_state->tab_stop; }
    int get_tab_index() const { return m_state->tab_index; }

    WeakFocusHandle downgrade() const;

    friend bool operator==(FocusHandle const& a, FocusHandle const& b) { return a.id() == b.id(); }

private:
    friend class WeakFocusHandle;
    struct State {
        FocusId id;
        int tab_index = 0;
        bool tab_stop = false;
    };
    explicit FocusHandle(std::shared_ptr<State> state)
        : m_state(std::move(state))
    {
    }

    std::shared_ptr<State> m_state;
};

// Refers to a handle without keeping its identity alive.
class WeakFocusHandle {
public:
    WeakFocusHandle() = default;

    FocusId id() const { return m_id; }
    bool is_alive() const { return !m_state.expired(); }
    std::optional<FocusHandle> upgrade() const;

private:
    friend class FocusHandle;
    WeakFocusHandle(FocusId id, std::weak_ptr<FocusHandle::State> state)
        : m_id(id)
        , m_state(std::move(state))
    {
    }

    FocusId m_id;
    std::weak_ptr<FocusHandle::State> m_state;
};

} // namespace vumo::gui

template<> struct std::hash<vumo::gui::FocusId> {
    size_t operator()(vumo::gui::FocusId id) const noexcept { return std::hash<uint64_t>()(id.value()); }
};
