// Made by the build from the application's sources; do not edit.
#pragma once

#include <string_view>

namespace vumo::app::internal {

// A key that the code asks for; a counted one is the base of a _one/_other or _one/_many pair.
struct UsedTextKey {
    std::string_view key;
    bool counted;
    std::string_view where;
};

inline constexpr UsedTextKey used_text_keys[] = {
    { "scan.broken_line", false, "scan.cpp:4" },
    { "scan.counted", true, "scan.cpp:8" },
    { "scan.kept", false, "scan.cpp:7" },
    { "scan.plain", false, "scan.cpp:2" },
    { "scan.second", false, "scan.cpp:5" },
};

} // namespace vumo::app::internal
