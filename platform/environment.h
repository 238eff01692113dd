#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vumo {

// The value of an environment variable as UTF-8 (unpaired surrogates replaced); none when the
// variable does not exist. A variable set to the empty text exists.
std::optional<std::string> environment_variable(std::string_view name);
// The same value as Windows holds it, unpaired surrogates and all.
std::optional<std::wstring> environment_variable_wide(std::string_view name);

// The running executable's full path; empty when it cannot be read.
std::string executable_path();

} // namespace vumo
