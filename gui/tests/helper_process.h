#pragma once

// Helper programs built beside the test programs act as "another process" towards a window of
// the test: they drop files on it or send it messages. Their calls come into the test's UI
// thread, so its loop must turn while they run.

#include "gui/app/app.h"
#include "gui/platform/win32/win32_platform.h"
#include "platform/testing/child_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace vumo::gui::test {

// Runs the helper `program` with `arguments` while the loop turns; its exit code, or none when it
// had to be stopped after 30 s. What it wrote goes to the test's output.
inline std::optional<uint32_t> run_helper_process(
    Win32Platform& platform, App& app, std::wstring const& program, std::wstring const& arguments)
{
    vumo::test::ChildProcess child;
    if (!child.start(vumo::test::command_line(vumo::test::program_beside_test(program), arguments)))
        return std::nullopt;
    bool const ended = platform.run_until(
        app, [&] { return !child.running(); }, std::chrono::seconds(30));
    if (!ended) {
        child.terminate();
        return std::nullopt;
    }
    auto const code = child.wait(std::chrono::seconds(30));
    if (std::string const output = child.output(); !output.empty())
        std::fputs(output.c_str(), stdout);
    return code;
}

} // namespace vumo::gui::test
