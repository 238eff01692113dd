#pragma once

#include <fmt/core.h>

#include <atomic>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace vumo {

// Immutable UTF-8 text shared by reference count: copying a SharedString copies a pointer, so
// entries, listings and caches can hold the same names without copying them. The bytes are
// always followed by a NUL, so c_str() is free. The empty text owns no memory.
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
        return m_block ? std::string_view(m_block->bytes(), m_block->size) : std::string_view();
    }
    operator std::string_view() const { return view(); }
    char const* c_str() const { return m_block ? m_block->bytes() : ""; }
    char const* data() const { return c_str(); }
    size_t size() const { return m_block ? m_block->size : 0; }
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

private:
    struct Block {
        std::atomic<uint32_t> refs;
        uint32_t size;
        // The text and its NUL follow the header in the same allocation.
        char* bytes() { return reinterpret_cast<char*>(this + 1); }
    };
    void release() noexcept;

    Block* m_block = nullptr;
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
