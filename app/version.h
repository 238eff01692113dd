#pragma once

#include <string_view>

namespace vumo::app {

// The program's version text, such as "0.1.0".
std::string_view version_text();

} // namespace vumo::app
