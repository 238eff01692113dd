#pragma once

// The per-frame arena that element objects live in. Views build a new element tree on every
// frame; allocating its nodes from one growing block and dropping them all at once when the next
// frame starts costs far less than a heap allocation per element.
//
// The window makes its arena current while it draws; builders that turn into elements (a div
// becoming a child, say) allocate from the current arena. UI thread only.

#include "platform/panic.h"

#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace vumo::gui {

class ElementArena {
public:
    ElementArena() = default;
    ElementArena(ElementArena const&) = delete;
    ElementArena& operator=(ElementArena const&) = delete;
    ~ElementArena() { reset(); }

    template<class T, class... Args> T* make(Args&&... args)
    {
        static_assert(alignof(T) <= alignof(std::max_align_t));
        void* memory = allocate(sizeof(T));
        T* object = new (memory) T(std::forward<Args>(args)...);
        if constexpr (!std::is_trivially_destructible_v<T>)
            m_destructors.push_back({ object, [](void* p) { static_cast<T*>(p)->~T(); } });
        return object;
    }

    // Destroys every object, newest first, and keeps the first block for the next frame.
    void reset();

    size_t bytes_used() const;

    // The arena builders allocate from; null outside a frame.
    static ElementArena* current();

    class Scope {
    public:
        explicit Scope(ElementArena& arena);
        Scope(Scope const&) = delete;
        Scope& operator=(Scope const&) = delete;
        ~Scope();

    private:
        ElementArena* m_previous;
    };

private:
    struct Destructor {
        void* object;
        void (*destroy)(void*);
    };
    struct Block {
        std::unique_ptr<std::byte[]> bytes;
        size_t size = 0;
        size_t used = 0;
    };

    void* allocate(size_t size);

    std::vector<Block> m_blocks;
    std::vector<Destructor> m_destructors;
};

} // namespace vumo::gui
