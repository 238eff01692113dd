#include "app/start/start_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vumo::app;

namespace {

// A lone high surrogate: a path that is not valid Unicode, as NTFS allows.
std::wstring const lone = std::wstring(L"C:\\bad") + wchar_t(0xD800) + L"name";

std::string describe(std::vector<std::wstring> const& args)
{
    std::string text;
    for (auto const& arg : args) {
        text += '[';
        for (wchar_t c : arg)
            text += c < 0x80 ? static_cast<char>(c) : '?';
        text += ']';
    }
    return text;
}

TEST(StartOptions, reads_each_option_and_its_value)
{
    // Every field that a case does not mention must keep its default.
    struct Case {
        std::vector<std::wstring> args;
        StartOptions expect;
        bool after_update = false;
    };
    auto with = [](auto set) {
        StartOptions o;
        set(o);
        return o;
    };
    Case const cases[] = {
        { {}, {} },
        { { L"--quit" }, with([](auto& o) { o.quit = true; }) },
        { { L"--home" }, {} },
        { { L"--relaunched" }, {} },
        { { L"--no-resident" }, with([](auto& o) { o.resident = false; }) },
        { { L"--new-window" }, with([](auto& o) { o.new_window = true; }) },
        { { L"--background" }, with([](auto& o) { o.background = true; }) },
        { { L"--restore-explorer" }, with([](auto& o) { o.restore_explorer = true; }) },
        { { L"--bench", L"list" }, with([](auto& o) { o.bench = BenchChoice::List; }) },
        { { L"--bench", L"index" }, with([](auto& o) { o.bench = BenchChoice::Index; }) },
        { { L"--bench", L"scroll" }, with([](auto& o) { o.bench = BenchChoice::Scroll; }) },
        { { L"--bench", L"scroll-grid" }, with([](auto& o) { o.bench = BenchChoice::ScrollGrid; }) },
        // A word that is none of the modes is still taken as the mode word, not as the path.
        { { L"--bench", L"Index" }, with([](auto& o) { o.bench = BenchChoice::Startup; }) },
        { { L"--bench", lone }, with([](auto& o) { o.bench = BenchChoice::Startup; }) },
        { { L"--bench" }, with([](auto& o) { o.bench = BenchChoice::Startup; }) },
        { { L"--bench-out", L"C:\\out.txt" }, with([](auto& o) { o.bench_out = L"C:\\out.txt"; }) },
        { { L"--bench-out", lone }, with([](auto& o) { o.bench_out = lone; }) },
        { { L"--bench-out", L"" }, with([](auto& o) { o.bench_out = L""; }) },
        { { L"--bench-out" }, {} },
        { { L"--search", L"  report \t" }, with([](auto& o) { o.search = "report"; }) },
        { { L"--search", L"\x3000r\x00E9sum\x00E9\x00A0" }, with([](auto& o) { o.search = "r\xC3\xA9sum\xC3\xA9"; }) },
        // The value is taken whatever it is: this searches for "--quit" and does not quit.
        { { L"--search", L"--quit" }, with([](auto& o) { o.search = "--quit"; }) },
        { { L"--search", L"   " }, {} },
        { { L"--search", lone }, {} },
        { { L"--search" }, {} },
        { { L"--search", L"" }, {} },
        { { L"--after-update", L"1234" }, {}, true },
        { { L"--after-update" }, {}, true },
        { { L"--after-update", L"1234", L"--background" }, with([](auto& o) { o.background = true; }), false },
        { { L"--background", L"--after-update", L"1" }, with([](auto& o) { o.background = true; }), false },
        // The process id after --after-update is consumed even when it looks like an option.
        { { L"--after-update", L"--quit" }, {}, true },
        { { L"-embedding" }, with([](auto& o) { o.embedding = true; }) },
        { { L"/EMBEDDING" }, with([](auto& o) { o.embedding = true; }) },
        { { L"-Embedding" }, with([](auto& o) { o.embedding = true; }) },
        { { L"/embeddings" }, with([](auto& o) { o.path = L"/embeddings"; }) },
        { { L"embedding" }, with([](auto& o) { o.path = L"embedding"; }) },
        { { L"--embedding" }, with([](auto& o) { o.path = L"--embedding"; }) },
        { { L"" }, {} },
        { { L"C:\\a" }, with([](auto& o) { o.path = L"C:\\a"; }) },
        { { L"C:\\a", L"C:\\b" }, with([](auto& o) { o.path = L"C:\\b"; }) },
        { { L"C:\\a", L"" }, with([](auto& o) { o.path = L"C:\\a"; }) },
        { { lone }, with([](auto& o) { o.path = lone; }) },
        // Options are exact: other cases, prefixes and =value forms are paths.
        { { L"--Quit" }, with([](auto& o) { o.path = L"--Quit"; }) },
        { { L"--qui" }, with([](auto& o) { o.path = L"--qui"; }) },
        { { L"--quit=1" }, with([](auto& o) { o.path = L"--quit=1"; }) },
        { { L"--bench=list" }, with([](auto& o) { o.path = L"--bench=list"; }) },
        // The roles are options of the first argument only; later they are paths.
        { { L"foo", L"--api" }, with([](auto& o) { o.path = L"--api"; }) },
        { { L"C:\\x", L"--shell-host" }, with([](auto& o) { o.path = L"--shell-host"; }) },
        // Repeated options: the last value counts.
        { { L"--bench", L"list", L"--bench", L"scroll" }, with([](auto& o) { o.bench = BenchChoice::Scroll; }) },
        { { L"--search", L"a", L"--search", L"b" }, with([](auto& o) { o.search = "b"; }) },
        { { L"--search", L"a", L"--search" }, {} },
        { { L"--quit", L"--quit" }, with([](auto& o) { o.quit = true; }) },
        // An option's value is never examined itself.
        { { L"--bench-out", L"--quit" }, with([](auto& o) { o.bench_out = L"--quit"; }) },
        { { L"--bench", L"--quit", L"D:\\" }, with([](auto& o) {
             o.bench = BenchChoice::Startup;
             o.path = L"D:\\";
         }) },
        { { L"--background", L"--new-window", L"--no-resident", L"C:\\x\"", L"--search", L"q" }, with([](auto& o) {
             o.background = true;
             o.new_window = true;
             o.resident = false;
             o.path = L"C:\\x\\";
             o.search = "q";
         }) },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(describe(c.args));
        ParsedStart parsed = parse_start_options(c.args);
        StartOptions const& got = parsed.options;
        EXPECT_EQ(got.path, c.expect.path);
        EXPECT_EQ(got.bench_out, c.expect.bench_out);
        EXPECT_EQ(got.search, c.expect.search);
        EXPECT_EQ(got.resident, c.expect.resident);
        EXPECT_EQ(got.quit, c.expect.quit);
        EXPECT_EQ(got.background, c.expect.background);
        EXPECT_EQ(got.restore_explorer, c.expect.restore_explorer);
        EXPECT_EQ(got.new_window, c.expect.new_window);
        EXPECT_EQ(got.embedding, c.expect.embedding);
        EXPECT_EQ(got.target_kind, c.expect.target_kind);
        EXPECT_EQ(got.bench, c.expect.bench);
        EXPECT_EQ(parsed.after_update, c.after_update);
    }
}

TEST(StartOptions, repairs_a_quote_left_at_the_end_of_a_path)
{
    struct {
        std::wstring arg;
        std::wstring expect;
    } const cases[] = {
        { L"C:\\Some folder\"", L"C:\\Some folder\\" },
        { L"C:\\x\\\"", L"C:\\x\\" },
        { L"\"", L"\\" },
        { L"\\\"", L"\\" },
        { L"C:\\a\"b", L"C:\\a\"b" },
        { L"C:\\a\"\"", L"C:\\a\"\\" },
        { L"C:\\plain", L"C:\\plain" },
        { std::wstring(1, wchar_t(0xDC00)) + L"\"", std::wstring(1, wchar_t(0xDC00)) + L"\\" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(describe({ c.arg }));
        EXPECT_EQ(repair_trailing_quote(c.arg), c.expect);
        EXPECT_EQ(parse_start_options(std::vector { c.arg }).options.path, c.expect);
    }
}

TEST(StartOptions, only_the_first_argument_chooses_a_role)
{
    struct {
        std::vector<std::wstring> args;
        Role expect;
    } const cases[] = {
        { {}, Role::Start },
        { { L"--api", L"{}" }, Role::Api },
        { { L"--indexd", L"console" }, Role::IndexDaemon },
        { { L"--uninstall", L"--quiet" }, Role::Uninstall },
        { { L"--pick-file" }, Role::PickFile },
        { { L"--com-check" }, Role::ComCheck },
        { { L"--register-elevated", L"C:\\vumo.exe" }, Role::RegisterElevated },
        { { L"--unregister-elevated", L"C:\\vumo.exe" }, Role::UnregisterElevated },
        { { L"foo", L"--api" }, Role::Start },
        { { L"--API" }, Role::Start },
        { { L"--api=x" }, Role::Start },
        { { L"--ap" }, Role::Start },
        { { L"" }, Role::Start },
        { { L"--quit" }, Role::Start },
        { { L"--shell-host" }, Role::Start },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(describe(c.args));
        EXPECT_EQ(role_of(c.args), c.expect);
    }
}

TEST(StartOptions, role_arguments_replace_what_is_not_unicode)
{
    std::vector<std::wstring> const args { L"--api", L"-", lone, L"caf\x00E9" };
    std::vector<std::string> const expect { "--api", "-", "C:\\bad\xEF\xBF\xBDname", "caf\xC3\xA9" };
    EXPECT_EQ(role_arguments(args), expect);
}

} // namespace
