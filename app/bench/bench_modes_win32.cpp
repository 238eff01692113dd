#include "app/bench/bench_list.h"
#include "app/bench/bench_modes.h"
#include "app/bench/index_bench_report.h"
#include "app/bench/index_bench_run.h"
#include "app/version.h"
#include "core/fs/io_error.h"
#include "platform/handle.h"
#include "platform/utf.h"
#include "platform/windows/process.h"

#include <fmt/core.h>

#include <windows.h>

namespace vumo::app {

namespace {

// The standard streams of a program without a console of its own are raw handles (a pipe, a
// file, or the parent's console once attached); the C runtime's streams may not know them.
void write_standard(DWORD stream, std::string_view text)
{
    HANDLE const handle = GetStdHandle(stream);
    if (!handle || handle == INVALID_HANDLE_VALUE)
        return;
    DWORD mode = 0;
    if (GetConsoleMode(handle, &mode)) {
        // A console shows UTF-16 whatever its code page.
        auto const wide = to_wide_nul(text);
        DWORD written = 0;
        WriteConsoleW(handle, wide.c_str(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
    while (!text.empty()) {
        DWORD written = 0;
        if (!WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) || written == 0)
            return;
        text.remove_prefix(written);
    }
}

void print(std::string_view text) { write_standard(STD_OUTPUT_HANDLE, text); }
void print_error(std::string_view text) { write_standard(STD_ERROR_HANDLE, text); }

} // namespace

Result<void, BenchError> write_bench_out(std::optional<std::wstring> const& path, std::string_view text)
{
    if (!path)
        return {};
    auto failed = [&] {
        auto const error = core::IoError::from_os_code(static_cast<int32_t>(GetLastError()));
        return std::unexpected(BenchError { BenchError::Kind::Write, to_utf8(*path), error.to_string() });
    };
    UniqueFile file(CreateFileW(
        path->c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return failed();
    while (!text.empty()) {
        DWORD written = 0;
        if (!WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr))
            return failed();
        text.remove_prefix(written);
    }
    return {};
}

int run_list_bench_mode(std::optional<std::wstring> const& folder, std::optional<std::wstring> const& out)
{
    (void)attach_parent_console();
    auto const report = run_list_bench(folder ? std::optional(to_wtf8(*folder)) : std::nullopt);
    if (!report) {
        print_error(fmt::format("error: {}\n", report.error().to_string()));
        return 1;
    }
    auto const text = list_bench_text(version_text(), *report);
    print(text);
    if (auto written = write_bench_out(out, text + "\n"); !written) {
        print_error(fmt::format("error: {}\n", written.error().to_string()));
        return 1;
    }
    return 0;
}

int run_index_bench_mode(std::optional<std::wstring> const& out)
{
    bool const attached = attach_parent_console();
    auto const header = fmt::format("Vumo {} index benchmark\n", version_text());
    // Out before the build starts, so that whoever watches knows what the wait is for.
    print(attached ? "\n" + header : header);
    auto const report = run_index_bench();
    if (!report) {
        auto const error = fmt::format("error: {}\n", report.error().to_string());
        print_error(error);
        (void)write_bench_out(out, header + error + "\n");
        return 1;
    }
    auto const text = index_bench_text(*report);
    print(text);
    if (auto written = write_bench_out(out, header + text + "\n"); !written) {
        print_error(fmt::format("error: {}\n", written.error().to_string()));
        return 1;
    }
    return 0;
}

int run_bench_mode(StartOptions const& options)
{
    if (options.bench == BenchChoice::List)
        return run_list_bench_mode(options.path, options.bench_out);
    if (options.bench == BenchChoice::Index)
        return run_index_bench_mode(options.bench_out);
    // A pane benchmark reaching here is a caller's slip; failing beats ending quietly with 0.
    print_error("error: this benchmark runs in the interactive application\n");
    return 1;
}

} // namespace vumo::app
