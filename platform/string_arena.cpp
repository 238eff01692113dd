#include "platform/string_arena.h"

#include "platform/panic.h"

#include <cstring>
#include <new>

namespace vumo {

// The chunk memory itself (string_arena_win32.cpp): chunk_size bytes aligned to chunk_size, so
// that a text finds its chunk by masking its address.
void* allocate_string_chunk();
void free_string_chunk(void* chunk) noexcept;

namespace {

constexpr size_t chunk_size = 64 * 1024;
constexpr size_t block_alignment = alignof(std::atomic<uint32_t>);

size_t align_up(size_t value) { return (value + block_alignment - 1) & ~(block_alignment - 1); }

} // namespace

// The head of a chunk: one hold for each live text in it and one for the arena while the chunk
// is its current one.
struct StringArena::Chunk {
    std::atomic<uint32_t> holds;
};

StringArena::~StringArena()
{
    if (m_chunk)
        drop_hold(m_chunk);
}

StringArena& StringArena::operator=(StringArena&& other) noexcept
{
    if (this != &other) {
        if (m_chunk)
            drop_hold(m_chunk);
        m_chunk = std::exchange(other.m_chunk, nullptr);
        m_used = std::exchange(other.m_used, 0);
    }
    return *this;
}

std::span<char> StringArena::begin(size_t capacity)
{
    if (capacity > max_chunk_text)
        return {};
    size_t const needed = sizeof(SharedString::Block) + capacity + 1;
    if (!m_chunk || m_used + needed > chunk_size) {
        void* const memory = allocate_string_chunk();
        if (!memory)
            throw std::bad_alloc();
        VUMO_VERIFY((reinterpret_cast<uintptr_t>(memory) & (chunk_size - 1)) == 0);
        if (m_chunk)
            drop_hold(m_chunk);
        m_chunk = new (memory) Chunk { { 1 } };
        m_used = align_up(sizeof(Chunk));
    }
    char* const block = reinterpret_cast<char*>(m_chunk) + m_used;
    return { block + sizeof(SharedString::Block), capacity };
}

SharedString StringArena::finish(size_t size)
{
    VUMO_VERIFY(m_chunk && m_used + sizeof(SharedString::Block) + size + 1 <= chunk_size);
    auto* const at = reinterpret_cast<char*>(m_chunk) + m_used;
    auto* const block = new (at) SharedString::Block { { 1 }, static_cast<uint32_t>(size) | SharedString::Block::in_chunk_bit };
    block->bytes()[size] = '\0';
    m_used = align_up(m_used + sizeof(SharedString::Block) + size + 1);
    m_chunk->holds.fetch_add(1, std::memory_order_relaxed);
    return SharedString::adopt(block);
}

SharedString StringArena::make(std::string_view text)
{
    if (text.empty())
        return SharedString();
    auto const room = begin(text.size());
    if (room.empty())
        return SharedString(text);
    std::memcpy(room.data(), text.data(), text.size());
    return finish(text.size());
}

void StringArena::release_block(SharedString::Block* block) noexcept
{
    auto const address = reinterpret_cast<uintptr_t>(block) & ~uintptr_t(chunk_size - 1);
    drop_hold(reinterpret_cast<Chunk*>(address));
}

void StringArena::drop_hold(Chunk* chunk) noexcept
{
    if (chunk->holds.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        chunk->~Chunk();
        free_string_chunk(chunk);
    }
}

} // namespace vumo
