#pragma once

// A cell written at most once and read without a lock afterwards: process-wide caches made on
// first use, and slots filled once at start.

#include <atomic>
#include <mutex>
#include <optional>
#include <utility>

namespace vumo {

template<class T> class OnceCell {
public:
    OnceCell() = default;
    OnceCell(OnceCell const&) = delete;
    OnceCell& operator=(OnceCell const&) = delete;

    // The value, or null while the cell is empty.
    T const* get() const { return m_ready.load(std::memory_order_acquire) ? &*m_value : nullptr; }

    // Fills the cell; false (and `value` unused) when it was already full.
    bool set(T value)
    {
        std::lock_guard lock(m_mutex);
        if (m_ready.load(std::memory_order_relaxed))
            return false;
        m_value.emplace(std::move(value));
        m_ready.store(true, std::memory_order_release);
        return true;
    }

    // The value, made by `make` on the first call; concurrent first callers wait for that one.
    template<class F> T const& get_or_init(F&& make)
    {
        if (auto const* value = get())
            return *value;
        std::lock_guard lock(m_mutex);
        if (!m_ready.load(std::memory_order_relaxed)) {
            m_value.emplace(std::forward<F>(make)());
            m_ready.store(true, std::memory_order_release);
        }
        return *m_value;
    }

private:
    std::mutex m_mutex;
    std::atomic<bool> m_ready { false };
    std::optional<T> m_value;
};

} // namespace vumo
