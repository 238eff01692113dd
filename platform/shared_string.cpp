#include "platform/shared_string.h"

#include "platform/panic.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace vumo {

SharedString::SharedString(std::string_view text)
{
    if (text.empty())
        return;
    VUMO_VERIFY(text.size() < std::numeric_limits<uint32_t>::max());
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
        m_block->~Block();
        std::free(m_block);
    }
    m_block = nullptr;
}

} // namespace vumo
