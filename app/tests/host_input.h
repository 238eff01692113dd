#pragma once

// Text handed to a host loop as if written to its standard input.

#include "core/media/host_lines.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

namespace vumo::app {

inline core::LineReader host_input(std::string text)
{
    auto state = std::make_shared<std::pair<std::string, size_t>>(std::move(text), 0);
    return core::LineReader([state](std::span<uint8_t> buffer) -> core::IoResult<size_t> {
        size_t const n = std::min(buffer.size(), state->first.size() - state->second);
        std::memcpy(buffer.data(), state->first.data() + state->second, n);
        state->second += n;
        return n;
    });
}

} // namespace vumo::app
