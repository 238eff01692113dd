#include "platform/shared_string.h"

#include "platform/panic.h"
#include "platform/string_arena.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace vumo {

SharedString::SharedString(std::string_view text)
{
    if (text.empty())
        return;
    VUMO_VERIFY(text.size() <= max_size);
    void* memory = std::malloc(sizeof(Block) + text.size() + 1);
    if (!memory)
        throw std::bad_alloc();
    m_block = new (memory) Block { { 1 }, static_cast<uint32_t>(text.size()) };
    std::memcpy(m_block->bytes(), text.data(), text.size());
    m_block->bytes()[text.size()] = '\0';
}

SharedString::SharedString(SharedString const& other) noexcept
    : m_block(other.m_block)
{
    if (m_block)
        m_block->refs.fetch_add(1, std::memory_order_relaxed);
}

SharedString& SharedString::operator=(SharedString const& other) noexcept
{
    // Taken before release(), which clears m_block: `other` may be this very value.
    Block* block = other.m_block;
    if (block)
        block->refs.fetch_add(1, std::memory_order_relaxed);
    release();
    m_block = block;
    return *this;
}

SharedString& SharedString::operator=(SharedString&& other) noexcept
{
    if (this != &other) {
        release();
        m_block = std::exchange(other.m_block, nullptr);
    }
    return *this;
}

SharedString::~SharedString() { release(); }

void SharedString::release() noexcept
{
    if (m_block && m_block->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        if (m_block->in_chunk()) {
            StringArena::release_block(m_block);
        } else {
            m_block->~Block();
            std::free(m_block);
        }
    }
    m_block = nullptr;
}

uintptr_t OnceSharedString::encode(SharedString value) noexcept
{
    if (!value.m_block)
        return empty_text;
    return reinterpret_cast<uintptr_t>(std::exchange(value.m_block, nullptr));
}

std::string_view OnceSharedString::view_of(uintptr_t state) noexcept
{
    if (state <= empty_text)
        return {};
    auto* block = reinterpret_cast<SharedString::Block*>(state);
    return std::string_view(block->bytes(), block->length());
}

uintptr_t OnceSharedString::share(uintptr_t state) noexcept
{
    if (state <= busy)
        return empty_cell;
    if (state != empty_text)
        reinterpret_cast<SharedString::Block*>(state)->refs.fetch_add(1, std::memory_order_relaxed);
    return state;
}

void OnceSharedString::drop(uintptr_t state) noexcept
{
    if (state <= empty_text)
        return;
    SharedString owner;
    owner.m_block = reinterpret_cast<SharedString::Block*>(state);
}

OnceSharedString::OnceSharedString(OnceSharedString const& other) noexcept
    : m_state(share(other.m_state.load(std::memory_order_acquire)))
{
}

// Moving is for values that no other thread can reach (an entry inside a vector being changed),
// so plain loads and stores do; a cell caught mid-fill could only be a race, and moves as empty.
OnceSharedString::OnceSharedString(OnceSharedString&& other) noexcept
{
    uintptr_t const state = other.m_state.load(std::memory_order_relaxed);
    if (state != busy) {
        other.m_state.store(empty_cell, std::memory_order_relaxed);
        m_state.store(state, std::memory_order_relaxed);
    }
}

OnceSharedString& OnceSharedString::operator=(OnceSharedString const& other) noexcept
{
    // Like a move, an assignment is to a value no other thread reaches.
    uintptr_t const state = share(other.m_state.load(std::memory_order_acquire));
    uintptr_t const old = m_state.load(std::memory_order_relaxed);
    m_state.store(state, std::memory_order_relaxed);
    drop(old);
    return *this;
}

OnceSharedString& OnceSharedString::operator=(OnceSharedString&& other) noexcept
{
    if (this != &other) {
        uintptr_t state = other.m_state.load(std::memory_order_relaxed);
        if (state == busy)
            state = empty_cell;
        else
            other.m_state.store(empty_cell, std::memory_order_relaxed);
        uintptr_t const old = m_state.load(std::memory_order_relaxed);
        m_state.store(state, std::memory_order_relaxed);
        drop(old);
    }
    return *this;
}

OnceSharedString::~OnceSharedString() { drop(m_state.load(std::memory_order_relaxed)); }

} // namespace vumo
