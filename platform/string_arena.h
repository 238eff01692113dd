#pragma once

// Texts made in bulk, such as the names of a folder's items and their sort keys, carved from
// 64 KiB chunks instead of taking a heap block each: no heap header, no rounding beyond four
// bytes, no allocator lock shared between threads, and the memory goes back to the system when
// the chunk empties. The texts are ordinary SharedStrings: they are copied, shared and released
// like any other, on any thread. A chunk lives while any text in it does or while it is its
// arena's current chunk, so a single surviving text keeps its whole chunk; arenas suit texts that
// are made together and go together, like those of one listing.
//
// An arena is used by one thread at a time; the texts it made are not tied to it and may outlive it.

#include "platform/shared_string.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>

namespace vumo {

class StringArena {
public:
    // Texts longer than this go to the heap: a chunk should hold many.
    static constexpr size_t max_chunk_text = 4096;

    StringArena() = default;
    ~StringArena();
    StringArena(StringArena&& other) noexcept
        : m_chunk(std::exchange(other.m_chunk, nullptr))
        , m_used(std::exchange(other.m_used, 0))
    {
    }
    StringArena& operator=(StringArena&& other) noexcept;
    StringArena(StringArena const&) = delete;
    StringArena& operator=(StringArena const&) = delete;

    SharedString make(std::string_view text);

    // Writing a text in place: begin() gives room for up to `capacity` bytes (empty when the
    // arena cannot hold so much: make the text elsewhere), the caller writes the text at its
    // start, and finish() makes it a SharedString of its first `size` bytes (size <= capacity).
    // Nothing else may be asked of the arena between the two.
    std::span<char> begin(size_t capacity);
    SharedString finish(size_t size);

private:
    friend class SharedString;
    struct Chunk;

    // The last reference to a text in a chunk went.
    static void release_block(SharedString::Block* block) noexcept;
    static void drop_hold(Chunk* chunk) noexcept;

    Chunk* m_chunk = nullptr;
    size_t m_used = 0; // bytes of m_chunk in use, its header included
};

} // namespace vumo
