#pragma once

// Data that lives inside its lock: the only way to it is with_locked, so it is never touched
// unlocked by mistake.

#include <mutex>
#include <utility>

namespace vumo {

template<class T> class Locked {
public:
    Locked() = default;
    explicit Locked(T value)
        : m_value(std::move(value))
    {
    }

    template<class F> decltype(auto) with_locked(F&& f)
    {
        std::lock_guard lock(m_mutex);
        return std::forward<F>(f)(m_value);
    }
    template<class F> decltype(auto) with_locked(F&& f) const
    {
        std::lock_guard lock(m_mutex);
        return std::forward<F>(f)(m_value);
    }

private:
    mutable std::mutex m_mutex;
    T m_value {};
};

} // namespace vumo
