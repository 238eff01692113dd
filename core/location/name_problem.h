#pragma once

#include <cstdint>
#include <string>

namespace vumo::core {

// The first problem found in a name the user gave a new or renamed file or folder.
enum class NameProblem : uint8_t {
    Empty,
    BadChars,
    Trailing,
    TooLong,
    Reserved,
};

// What the rename box and the new-item dialog say about it, in the current language.
std::string name_problem_message(NameProblem problem);

} // namespace vumo::core
