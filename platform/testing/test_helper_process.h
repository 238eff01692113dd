#pragma once

// Runs one disabled test case of this very test program in a process of its own and waits for
// it: for tests that need a second process (a lock another process holds, a process killed in the
// middle of its work). The helper case reads what it is to do from environment variables, which
// the child inherits from the variables given here.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vumo::test {

// The helper's exit code, or none when it could not be started or did not end within a minute
// (it is then ended).
std::optional<int> run_test_helper(
    std::string_view test_name, std::vector<std::pair<std::string, std::string>> const& environment = {});

} // namespace vumo::test
