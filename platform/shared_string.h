#pragma once

#include <fmt/core.h>

#include <atomic>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

namespace vumo {

class StringArena;

// Immutable UTF-8 text shared by reference count: copying a SharedString copies a pointer, so
// entries, listings and caches can hold the same names without copying them. The bytes are
// always followed by a NUL, so c_str() is free. The empty text owns no memory. A text is a heap
// block of its own, or lies in a chunk of a StringArena (platform/string_arena.h).
class SharedString {
public:
    SharedString() = default;
    SharedString(std::string_view text);
    SharedString(char const* text)
        : SharedString(std::string_view(text))
    {
    }
    SharedString(std::string const& text)
        : SharedString(std::string_view(text))
    {
    }

    SharedString(SharedString const& other) noexcept;
    SharedString(SharedString&& other) noexcept
        : m_block(std::exchange(other.m_block, nullptr))
    {
    }
    SharedString& operator=(SharedString const& other) noexcept;
    SharedString& operator=(SharedString&& other) noexcept;
    ~SharedString();

    std::string_view view() const
    {
        return m_block ? std::string_view(m_block->bytes(), m_block->length()) : std::string_view();
    }
    operator std::string_view() const { return view(); }
    char const* c_str() const { return m_block ? m_block->bytes() : ""; }
    char const* data() const { return c_str(); }
    size_t size() const { return m_block ? m_block->length() : 0; }
    bool empty() const { return size() == 0; }
    std::string to_string() const { return std::string(view()); }

    // True when both hold the very same block (a copy of one another), not merely equal text.
    bool shares_with(SharedString const& other) const { return m_block == other.m_block; }
    // How many SharedString values hold this block; 0 for the empty text.
    uint32_t use_count() const { return m_block ? m_block->refs.load(std::memory_order_relaxed) : 0; }

    friend bool operator==(SharedString const& a, SharedString const& b)
    {
        return a.m_block == b.m_block || a.view() == b.view();
    }
    friend bool operator==(SharedString const& a, std::string_view b) { return a.view() == b; }
    friend std::strong_ordering operator<=>(SharedString const& a, SharedString const& b)
    {
        return a.view() <=> b.view();
    }
    friend std::strong_ordering operator<=>(SharedString const& a, std::string_view b) { return a.view() <=> b; }
    friend bool operator==(SharedString const& a, char const* b) { return a.view() == std::string_view(b); }
    friend std::strong_ordering operator<=>(SharedString const& a, char const* b)
    {
        return a.view() <=> std::string_view(b);
    }

    // The longest text a SharedString holds.
    static constexpr size_t max_size = 0x7FFF'FFFF;

private:
    friend class OnceSharedString;
    friend class StringArena;
    struct Block {
        // The top bit of `size` marks a block inside an arena's chunk.
        static constexpr uint32_t in_chunk_bit = 0x8000'0000;

        std::atomic<uint32_t> refs;
        uint32_t size;
        // The text and its NUL follow the header in the same allocation.
        char* bytes() { return reinterpret_cast<char*>(this + 1); }
        uint32_t length() const { return size & ~in_chunk_bit; }
        bool in_chunk() const { return (size & in_chunk_bit) != 0; }
    };
    // Takes over a block whose count already includes this value.
    static SharedString adopt(Block* block)
    {
        SharedString text;
        text.m_block = block;
        return text;
    }
    void release() noexcept;

    Block* m_block = nullptr;
};

// A SharedString written at most once and read without a lock afterwards, in one machine word:
// the lazily computed keys that every listed item carries. When several threads fill it at the
// same moment, one runs the maker and the others wait for its value. A copy shares a filled value
// and starts empty otherwise.
class OnceSharedString {
public:
    OnceSharedString() = default;
    OnceSharedString(OnceSharedString const& other) noexcept;
    OnceSharedString(OnceSharedString&& other) noexcept;
    OnceSharedString& operator=(OnceSharedString const& other) noexcept;
    OnceSharedString& operator=(OnceSharedString&& other) noexcept;
    ~OnceSharedString();

    bool has_value() const { return m_state.load(std::memory_order_acquire) > busy; }
    // The value, or the empty view while the cell is empty. Valid while the cell lives.
    std::string_view view() const { return view_of(m_state.load(std::memory_order_acquire)); }

    // The value, made by `make` (returning a SharedString) on the first call.
    template<class F> std::string_view get_or_init(F&& make) const
    {
        for (;;) {
            uintptr_t state = m_state.load(std::memory_order_acquire);
            if (state > busy)
                return view_of(state);
            if (state == empty_cell && m_state.compare_exchange_strong(state, busy, std::memory_order_acquire)) {
                uintptr_t filled;
                try {
                    filled = encode(std::forward<F>(make)());
                } catch (...) {
                    m_state.store(empty_cell, std::memory_order_release);
                    throw;
                }
                m_state.store(filled, std::memory_order_release);
                return view_of(filled);
            }
            // Another thread is making the value, which takes microseconds: yield until it is
            // there. (std::atomic::wait can sleep for ever on this toolchain: platform/latch.h.)
            while (m_state.load(std::memory_order_acquire) == busy)
                std::this_thread::yield();
        }
    }

private:
    // Block pointers are aligned, so the small values never name a block.
    static constexpr uintptr_t empty_cell = 0;
    static constexpr uintptr_t busy = 1;
    static constexpr uintptr_t empty_text = 2;

    static uintptr_t encode(SharedString value) noexcept;
    static std::string_view view_of(uintptr_t state) noexcept;
    // A new reference to a filled state, for copies.
    static uintptr_t share(uintptr_t state) noexcept;
    static void drop(uintptr_t state) noexcept;

    mutable std::atomic<uintptr_t> m_state { empty_cell };
};

} // namespace vumo

// So fmt and the log facade print it as text.
template<> struct fmt::formatter<vumo::SharedString> : fmt::formatter<std::string_view> {
    auto format(vumo::SharedString const& s, fmt::format_context& context) const
    {
        return fmt::formatter<std::string_view>::format(s.view(), context);
    }
};

template<> struct std::hash<vumo::SharedString> {
    size_t operator()(vumo::SharedString const& s) const noexcept { return std::hash<std::string_view>()(s.view()); }
};
