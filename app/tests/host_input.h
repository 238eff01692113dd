#pragma once

// Text handed to a host loop as if written to its standard input. `before_end`, when given, runs
// once the text is read and before the input ends: the application that stays for a while.

#include "core/media/host_lines.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace vumo::app {

inline core::LineReader host_input(std::string text, std::function<void()> before_end = {})
{
    auto state = std::make_shared<std::pair<std::string, size_t>>(std::move(text), 0);
    return core::LineReader([state, before_end = std::move(before_end)](
                                std::span<uint8_t> buffer) mutable -> core::IoResult<size_t> {
        size_t const n = std::min(buffer.size(), state->first.size() - state->second);
        std::memcpy(buffer.data(), state->first.data() + state->second, n);
        state->second += n;
        if (n == 0 && before_end)
            std::exchange(before_end, nullptr)();
        return n;
    });
}

} // namespace vumo::app
