#pragma once

// A broken invariant of the UI framework (a released entity read through a strong handle, an
// entity updated while it is already being updated, a global that was never set) stops the
// program: the panic hook writes its crash line, then the process aborts.

#include <source_location>
#include <string_view>

namespace vumo::gui {

[[noreturn]] void fatal(std::string_view message, std::source_location location = std::source_location::current());

} // namespace vumo::gui
