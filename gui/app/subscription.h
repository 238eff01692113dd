#pragma once

// A Subscription keeps a callback (an observer, an event subscriber) registered for as long as it
// lives: dropping it unregisters the callback. Entities keep theirs as members, so that their
// callbacks go with them.

#include <functional>
#include <utility>

namespace vumo::gui {

class [[nodiscard]] Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::move_only_function<void()> unsubscribe)
        : m_unsubscribe(std::move(unsubscribe))
    {
    }
    Subscription(Subscription&& other) noexcept
        : m_unsubscribe(std::exchange(other.m_unsubscribe, nullptr))
    {
    }
    Subscription& operator=(Subscription&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_unsubscribe = std::exchange(other.m_unsubscribe, nullptr);
        }
        return *this;
    }
    ~Subscription() { reset(); }

    // Keeps the callback registered for the life of what it watches.
    void detach() { m_unsubscribe = nullptr; }

    void reset()
    {
        if (auto unsubscribe = std::exchange(m_unsubscribe, nullptr))
            unsubscribe();
    }

private:
    std::move_only_function<void()> m_unsubscribe;
};

} // namespace vumo::gui
