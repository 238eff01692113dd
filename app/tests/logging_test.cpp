#include "app/logging.h"

#include "platform/testing/temp_dir.h"
#include "platform/utf.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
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
