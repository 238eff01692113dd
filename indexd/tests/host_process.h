#pragma once

// Runs the daemon's command line in its own process (indexd_host.exe beside the test program)
// and collects what it wrote to its standard output and error.

#include "platform/testing/child_process.h"
#include "platform/utf.h"

#include <string>
#include <string_view>

namespace vumo::indexd::test {

inline std::string host_path() { return to_utf8(vumo::test::program_beside_test(L"indexd_host.exe")); }

inline vumo::test::ChildRun run_program(std::string const& program, std::string_view arguments)
{
    return vumo::test::run_child(vumo::test::command_line(to_wide_nul(program), to_wide_nul(arguments)),
        std::chrono::seconds(60), { .input = std::string(), .no_window = true });
}

inline vumo::test::ChildRun run_host(std::string_view arguments)
{
    return run_program(host_path(), "--indexd " + std::string(arguments));
}

} // namespace vumo::indexd::test
