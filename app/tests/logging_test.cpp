#include "app/logging.h"

#include "platform/environment.h"
#include "platform/testing/child_process.h"
#include "platform/testing/temp_dir.h"
#include "platform/utf.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

using namespace vumo;
using namespace std::chrono_literals;

namespace {

std::string read_file(std::string const& path)
{
    std::ifstream in(std::filesystem::path(to_wide_nul(path)), std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

bool exists(std::string const& path)
{
    return GetFileAttributesW(to_wide_nul(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string line_of(size_t size, char fill)
{
    std::string line(size - 1, fill);
    return line + '\n';
}

} // namespace

TEST(LogFile, DropsOnlyChatterAboutWindowsThatAreGone)
{
    struct Case {
        char const* line;
        bool dropped;
    } const cases[] = {
        { "[t DEBUG x] scheduling follow-up frame for window 7: window not found\n", true },
        { "[t DEBUG x] handling active status change for window 3: window not found  \r\n", true },
        { "[t DEBUG x] scheduling follow-up frame for window 7: window is hidden\n", false },
        { "[t DEBUG x] drawing window 7: window not found\n", false },
        { "scheduling follow-up frame for window 7: window not found\n", false }, // no "] " before it
        { "[t DEBUG x] scheduling follow-up frame for window \xFF: window not found\n", false }, // not UTF-8
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(app::is_dropped_log_line(c.line), c.dropped);
    }
}

TEST(LogFile, RotatesAtStartOnlyWhenTheFileExceedsTheThreshold)
{
    struct Case {
        size_t existing;
        bool rotated;
    } const cases[] = { { 600'000, true }, { 524'288, true }, { 524'287, false }, { 0, false } };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.existing);
        test::TempDir dir;
        auto const path = dir.join("Vumo\\vumo.log");
        if (c.existing)
            dir.write_file("Vumo\\vumo.log", std::string(c.existing, 'o'));
        {
            auto file = app::LogFile::start(path);
            ASSERT_TRUE(file);
            (*file)->write("first line\n");
        } // destroying it writes what is queued
        EXPECT_EQ(exists(dir.join("Vumo\\vumo.old.log")), c.rotated);
        EXPECT_EQ(read_file(path), (c.rotated ? "" : std::string(c.existing, 'o')) + "first line\n");
    }
}

TEST(LogFile, RotatesBetweenLinesNeverInsideOne)
{
    test::TempDir dir;
    auto const path = dir.join("vumo.log");
    dir.write_file("vumo.log", std::string(524'000, 'o'));
    dir.write_file("vumo.old.log", "an older generation, replaced");
    auto file = app::LogFile::start(path);
    ASSERT_TRUE(file);
    auto const long_line = line_of(1000, 'a');
    (*file)->write(long_line);
    (*file)->write("next\n");
    (*file)->flush(10s);
    // The 1,000-byte line went into the file that held 524,000 bytes; the next one began anew.
    EXPECT_EQ(read_file(dir.join("vumo.old.log")), std::string(524'000, 'o') + long_line);
    EXPECT_EQ(read_file(path), "next\n");
}

TEST(LogFile, ALogThatCannotBeOpenedDropsLinesAndFlushesReturn)
{
    test::TempDir dir;
    dir.write_file("blocker", "a file where the log folder should be");
    auto file = app::LogFile::start(dir.join("blocker\\vumo.log"));
    ASSERT_TRUE(file);
    (*file)->write("lost\n");
    auto const start = std::chrono::steady_clock::now();
    (*file)->flush(10s);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

TEST(LogFile, FlushOnTheLogThreadItselfReturnsAtOnce)
{
    test::TempDir dir;
    auto file = app::LogFile::start(dir.join("vumo.log"));
    ASSERT_TRUE(file);
    std::chrono::steady_clock::duration took {};
    auto thread = Thread::spawn(app::log_thread_name, [&](std::stop_token) {
        auto const start = std::chrono::steady_clock::now();
        // Here the flush would wait for itself; it must not even ask.
        (*file)->flush(3s);
        took = std::chrono::steady_clock::now() - start;
    });
    ASSERT_TRUE(thread);
    thread->join();
    EXPECT_LT(took, 1s);
}

namespace {

std::vector<std::string> g_panic_records;
int g_previous_hook_calls = 0;

class RecordingSink final : public log::Sink {
public:
    void write(log::Record const& r) override { g_panic_records.push_back(std::string(r.message)); }
};

void previous_hook(PanicInfo const&) { ++g_previous_hook_calls; }

} // namespace

TEST(CrashHook, LogsThePanicWithItsThreadThenCallsThePreviousHook)
{
    PanicHook const original = set_panic_hook(previous_hook);
    app::install_crash_hook();
    app::install_crash_hook(); // twice must not make it call itself
    g_panic_records.clear();
    g_previous_hook_calls = 0;

    log::set_logger(log::Filter::parse("info"), std::make_shared<RecordingSink>());
    auto const here = std::source_location::current();
    std::thread([&] { app::crash_hook(PanicInfo { "index out of range", here }); }).join();
    ASSERT_EQ(g_panic_records.size(), 1u);
    EXPECT_EQ(g_panic_records[0],
        fmt::format("panic (thread ?): panicked at {}:{}:{}:\nindex out of range", here.file_name(), here.line(),
            here.column()));
    EXPECT_EQ(g_previous_hook_calls, 1);

    // With logging off nothing is written, and the previous hook still runs.
    log::set_logger(log::Filter::parse("off"), std::make_shared<RecordingSink>());
    app::crash_hook(PanicInfo { "again", here });
    EXPECT_EQ(g_panic_records.size(), 1u);
    EXPECT_EQ(g_previous_hook_calls, 2);

    log::set_logger({}, nullptr);
    set_panic_hook(original);
}

TEST(CrashHook, ExceptionLineIsAppendedToTheLog)
{
    test::TempDir dir;
    dir.write_file("vumo.log", "[earlier line]\n");
    app::append_exception_crash_line(
        dir.join("vumo.log"), 0xC0000005, 0x1401A2B3C, "C:\\Program Files\\Vumo\\vumo.exe+0x1A2B3C", "main");
    EXPECT_EQ(read_file(dir.join("vumo.log")),
        "[earlier line]\n[crash] exception 0xC0000005 at 0x1401A2B3C in module C:\\Program "
        "Files\\Vumo\\vumo.exe+0x1A2B3C (thread main)\n");
}

TEST(LogFilter, PdfReaderRecordsAreOffUnlessTheFilterVariableIsSet)
{
    struct Case {
        std::optional<std::string> variable;
        std::string_view target;
        log::Level level;
    } const cases[] = {
        { std::nullopt, "vumo_app::crashlog", log::Level::Info },
        { std::nullopt, "vumo_formats::pdf::objects", log::Level::Off },
        { "debug", "vumo_app::crashlog", log::Level::Debug },
        { "debug", "vumo_formats::pdf::objects", log::Level::Debug },
        { "", "vumo_formats::pdf", log::Level::Error },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.variable.value_or("(not set)") + " " + std::string(c.target));
        EXPECT_EQ(app::log_filter_for(c.variable).level_for(c.target), c.level);
    }
}

// The process-wide set-up runs once per process, and a native crash ends the process: both are
// tried in a child, this test program started again with one of the tests below.
namespace {

constexpr char const* child_dir_variable = "VUMO_TEST_LOG_DIR";

void init_logging_for_child()
{
    app::init_logging(environment_variable(child_dir_variable));
    VUMO_LOG_INFO("vumo_app::child", "child line");
    VUMO_LOG_DEBUG("vumo_app::child", "child debug line");
    VUMO_LOG_INFO("vumo_formats::pdf::objects", "child pdf line");
}

// This test program once more, running only `test` (a disabled one), for at most 30 seconds.
test::ChildRun run_child(std::wstring_view test)
{
    std::wstring const arguments = L"--gtest_also_run_disabled_tests --gtest_filter=" + std::wstring(test);
    return test::run_child(test::command_line(to_wide_nul(executable_path()), arguments), 30s);
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

} // namespace

TEST(LoggingChild, DISABLED_LogAndEnd)
{
    init_logging_for_child();
    app::flush_log(5s);
}

TEST(LoggingChild, DISABLED_LogAndCrash)
{
    init_logging_for_child();
    // A write through a null pointer: the access violation every crash line is about.
    *static_cast<int volatile*>(nullptr) = 1;
}

TEST(LoggingChild, DISABLED_LogAndPanicOnAWorker)
{
    init_logging_for_child();
    auto worker = Thread::spawn("crash-test", [](std::stop_token) { panic("the child gives up"); });
    if (worker)
        worker->join();
}

TEST(Logging, APanicInAChildIsLoggedBeforeItEnds)
{
    test::TempDir dir;
    auto const data_folder = dir.join("Vumo");
    test::EnvVarGuard to_stderr("VUMO_LOG_STDERR", std::nullopt);
    test::EnvVarGuard folder(child_dir_variable, data_folder);
    auto const run = run_child(L"LoggingChild.DISABLED_LogAndPanicOnAWorker");
    EXPECT_NE(run.exit_code, 0u);
    auto const log = read_file(data_folder + "\\vumo.log");
    // The line reached the file before the process went, and the previous hook still spoke.
    EXPECT_TRUE(contains(log, " ERROR vumo_app::crashlog] panic (thread crash-test): panicked at ")) << log;
    EXPECT_TRUE(contains(log, "logging_test.cpp:")) << log;
    EXPECT_TRUE(log.ends_with(":\nthe child gives up\n")) << log;
    EXPECT_TRUE(contains(run.output, "the child gives up")) << run.output;
}

TEST(Logging, LinesGoToTheFileOrToStandardError)
{
    struct Case {
        char const* name;
        std::optional<std::string> to_stderr;
        std::optional<std::string> filter;
        bool has_data_folder;
        bool to_file;
    } const cases[] = {
        { "default", std::nullopt, std::nullopt, true, true },
        { "VUMO_LOG_STDERR empty", "", std::nullopt, true, false },
        { "VUMO_LOG_STDERR set", "1", "debug", true, false },
        { "no data folder", std::nullopt, "debug", false, false },
        { "filter debug", std::nullopt, "debug", true, true },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        auto const data_folder = dir.join("Vumo");
        test::EnvVarGuard to_stderr("VUMO_LOG_STDERR", c.to_stderr);
        test::EnvVarGuard filter(log::Filter::environment_variable, c.filter);
        test::EnvVarGuard style(log::style_environment_variable, "never");
        test::EnvVarGuard folder(
            child_dir_variable, c.has_data_folder ? std::optional<std::string>(data_folder) : std::nullopt);
        auto const run = run_child(L"LoggingChild.DISABLED_LogAndEnd");
        EXPECT_EQ(run.exit_code, 0u) << run.output;

        std::string const log_path = data_folder + "\\vumo.log";
        EXPECT_EQ(exists(log_path), c.to_file);
        auto lines = c.to_file ? read_file(log_path) : run.output;
        // The standard error stream is in text mode: its line feeds arrive as CR LF.
        if (!c.to_file)
            std::erase(lines, '\r');
        EXPECT_TRUE(contains(lines, " INFO  vumo_app::crashlog] main started (")) << lines;
        EXPECT_TRUE(contains(lines, " INFO  vumo_app::child] child line\n")) << lines;
        EXPECT_EQ(contains(lines, "child debug line"), c.filter == "debug") << lines;
        EXPECT_EQ(contains(lines, "child pdf line"), c.filter.has_value()) << lines;
        if (c.to_file) {
            EXPECT_FALSE(contains(run.output, "child line")) << run.output;
        }
    }
}

TEST(Logging, ANativeCrashInAChildAppendsItsCrashLine)
{
    test::TempDir dir;
    auto const data_folder = dir.join("Vumo");
    test::EnvVarGuard to_stderr("VUMO_LOG_STDERR", std::nullopt);
    test::EnvVarGuard folder(child_dir_variable, data_folder);
    auto const run = run_child(L"LoggingChild.DISABLED_LogAndCrash");
    EXPECT_EQ(run.exit_code, static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));

    auto const log = read_file(data_folder + "\\vumo.log");
    EXPECT_TRUE(contains(log, "] child line\n")) << log;
    // The crash line is the last one: "[crash] exception 0xC0000005 at 0xADDRESS in module
    // PATH+0xOFFSET (thread main)", the module being this very program.
    auto const start = log.rfind("[crash] ");
    ASSERT_NE(start, std::string::npos) << log;
    auto const line = std::string_view(log).substr(start);
    constexpr std::string_view head = "[crash] exception 0xC0000005 at 0x";
    ASSERT_TRUE(line.starts_with(head)) << line;
    auto const address_end = line.find(' ', head.size());
    auto const address = line.substr(head.size(), address_end - head.size());
    EXPECT_FALSE(address.empty());
    EXPECT_TRUE(std::ranges::all_of(address, [](char ch) { return std::isdigit(ch) || (ch >= 'A' && ch <= 'F'); }))
        << address;
    EXPECT_NE(address[0], '0');

    wchar_t self[MAX_PATH];
    DWORD const n = GetModuleFileNameW(nullptr, self, MAX_PATH);
    auto const module_head = " in module " + to_utf8(std::wstring_view(self, n)) + "+0x";
    ASSERT_TRUE(line.substr(address_end).starts_with(module_head)) << line;
    EXPECT_TRUE(line.ends_with(" (thread main)\n")) << line;
    auto const offset = line.substr(address_end + module_head.size(),
        line.size() - address_end - module_head.size() - std::string_view(" (thread main)\n").size());
    EXPECT_TRUE(std::ranges::all_of(offset, [](char ch) { return std::isdigit(ch) || (ch >= 'A' && ch <= 'F'); }))
        << offset;
}
