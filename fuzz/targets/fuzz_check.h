#pragma once

// What a fuzz target asserts beyond the sanitizers: an expectation that fails stops the run as a
// crash does, so libFuzzer keeps the input as a reproducer.

#include <fmt/core.h>

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#define VUMO_FUZZ_CHECK(condition)                                                                          \
    do {                                                                                                   \
        if (!(condition)) {                                                                                \
            fmt::print(stderr, "fuzz check failed: {} ({}:{})\n", #condition, __FILE__, __LINE__);          \
            std::abort();                                                                                  \
        }                                                                                                  \
    } while (0)

namespace vumo::fuzz {

inline std::string_view as_text(uint8_t const* data, size_t size)
{
    return { reinterpret_cast<char const*>(data), size };
}

// Takes bytes from the front of the input, for targets that choose what to do from it.
class InputBytes {
public:
    InputBytes(uint8_t const* data, size_t size)
        : m_rest(data, size)
    {
    }
    uint8_t take_u8()
    {
        if (m_rest.empty())
            return 0;
        uint8_t b = m_rest[0];
        m_rest = m_rest.subspan(1);
        return b;
    }
    std::span<uint8_t const> rest() const { return m_rest; }
    std::string_view rest_text() const { return as_text(m_rest.data(), m_rest.size()); }

private:
    std::span<uint8_t const> m_rest;
};

} // namespace vumo::fuzz
