#include "gui/element/arena.h"

#include <algorithm>

namespace vumo::gui {
namespace {

thread_local ElementArena* t_current = nullptr;

size_t const g_block_size = 64 * 1024;

} // namespace

void* ElementArena::allocate(size_t size)
{
    size_t const align = alignof(std::max_align_t);
    size = (size + align - 1) / align * align;
    if (m_blocks.empty() || m_blocks.back().used + size > m_blocks.back().size) {
        size_t const block_size = std::max(g_block_size, size);
        m_blocks.push_back({ std::make_unique<std::byte[]>(block_size), block_size, 0 });
    }
    Block& block = m_blocks.back();
    void* memory = block.bytes.get() + block.used;
    block.used += size;
    return memory;
}

void ElementArena::reset()
{
    // Newest first: an object may refer to objects made before it, never to later ones.
    for (auto it = m_destructors.rbegin(); it != m_destructors.rend(); ++it)
        it->destroy(it->object);
    m_destructors.clear();
    if (m_blocks.size() > 1) {
        // Keep one block as large as the whole last frame needed.
        size_t total = 0;
        for (auto const& block : m_blocks)
            total += block.size;
        m_blocks.clear();
        m_blocks.push_back({ std::make_unique<std::byte[]>(total), total, 0 });
    } else if (!m_blocks.empty()) {
        m_blocks.front().used = 0;
    }
}

size_t ElementArena::bytes_used() const
{
    size_t used = 0;
    for (auto const& block : m_blocks)
        used += block.used;
    return used;
}

ElementArena* ElementArena::current() { return t_current; }

ElementArena::Scope::Scope(ElementArena& arena)
    : m_previous(t_current)
{
    t_current = &arena;
}

ElementArena::Scope::~Scope() { t_current = m_previous; }

} // namespace vumo::gui
