#include "app/start/start_steps.h"

#include "app/start/remote_cache.h"
#include "platform/handle.h"
#include "platform/testing/temp_dir.h"
#include "platform/utf.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <vector>

namespace vumo::app {
namespace {

using Args = std::vector<std::wstring>;

// Sets the last-write time of a file or folder to `age` ago.
void make_older(std::string const& path, std::chrono::hours age)
{
    UniqueFile file(CreateFileW(to_wide_nul(path).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    ASSERT_TRUE(file) << path;
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    uint64_t const ticks = ((uint64_t(now.dwHighDateTime) << 32) | now.dwLowDateTime)
        - uint64_t(std::chrono::duration_cast<std::chrono::seconds>(age).count()) * 10'000'000;
    FILETIME const then { static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32) };
    ASSERT_TRUE(SetFileTime(file.get(), nullptr, nullptr, &then));
}

TEST(StartSteps, OnlyTheFirstArgumentNamesAChildRole)
{
    struct {
        Args args;
        ChildRole role;
        bool spare;
    } const cases[] = {
        { {}, ChildRole::None, false },
        { { L"--shell-host" }, ChildRole::ShellHost, false },
        { { L"--shell-host", L"--spare" }, ChildRole::ShellHost, true },
        { { L"--shell-host", L"x", L"--spare" }, ChildRole::ShellHost, false },
        { { L"C:\\", L"--shell-host" }, ChildRole::None, false },
        { { L"--Shell-Host" }, ChildRole::None, false },
        { { L"--thumb-host" }, ChildRole::ThumbHost, false },
        { { L"--video-host" }, ChildRole::VideoHost, false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args.size()));
        EXPECT_EQ(child_role(c.args), c.role);
        EXPECT_EQ(is_spare_host(c.args), c.spare);
    }
}

TEST(StartSteps, AfterAnUpdateTheStartWaitsOnlyForAProcessIdThatParses)
{
    struct {
        Args args;
        std::optional<uint32_t> process;
    } const cases[] = {
        { { L"--after-update", L"+42" }, 42 },
        { { L"C:\\", L"--after-update", L"4294967295" }, 4294967295u },
        { { L"--after-update" }, std::nullopt },
        { { L"--after-update", L"" }, std::nullopt },
        { { L"--after-update", L"12a" }, std::nullopt },
        { { L"--after-update", L"-5" }, std::nullopt },
        { { L"--after-update", L"+" }, std::nullopt },
        { { L"--after-update", L"4294967296" }, std::nullopt },
        { { L"--after-update", L"99999999999999999999999" }, std::nullopt },
        // Only the first occurrence is looked at.
        { { L"--after-update", L"x", L"--after-update", L"7" }, std::nullopt },
        { { L"--after-update", L"7", L"--after-update", L"8" }, 7 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.process));
        EXPECT_EQ(after_update_process(c.args), c.process);
    }
}

TEST(StartSteps, AFolderTargetGetsAShellWindowOnlyInAPlainStart)
{
    ShellWindowFacts const plain { .path_absolute = true };
    EXPECT_TRUE(wants_shell_window(plain));
    struct {
        char const* name;
        ShellWindowFacts facts;
    } const refused[] = {
        { "no absolute path", { .path_absolute = false } },
        { "background", { .path_absolute = true, .background = true } },
        { "quit", { .path_absolute = true, .quit = true } },
        { "new window", { .path_absolute = true, .new_window = true } },
        { "recycle bin", { .path_absolute = true, .target_kind = 1 } },
        { "benchmark", { .path_absolute = true, .bench = true } },
        { "VUMO_NO_SHELL_WINDOW set", { .path_absolute = true, .no_shell_window_set = true } },
    };
    for (auto const& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(wants_shell_window(c.facts));
    }
}

TEST(StartSteps, ArgumentsAreLoggedQuotedInAList)
{
    Args const args { L"C:\\My \"files\"", L"--new-window" };
    EXPECT_EQ(debug_argument_list(args), R"(["C:\\My \"files\"", "--new-window"])");
    EXPECT_EQ(debug_argument_list({}), "[]");
}

TEST(StartSteps, TheTaskbarIdentityTellsCopiesInOtherFoldersApart)
{
    struct Case {
        std::wstring_view path;
        bool installed;
        std::string_view expected;
    };
    Case const cases[] = {
        { L"C:\\Program Files\\Vumo\\vumo.exe", true, "Dovrelint.Vumo" },
        { L"C:\\Tools\\vumo.exe", false, "Dovrelint.Vumo.f7dddd9c0888e36e" },
        // Letter case does not count, also beyond ASCII.
        { L"c:\\TOOLS\\VUMO.EXE", false, "Dovrelint.Vumo.f7dddd9c0888e36e" },
        { L"C:\\\u00c4\\vumo.exe", false, "Dovrelint.Vumo.be9a7892b6642312" },
        { L"c:\\\u00e4\\vumo.exe", false, "Dovrelint.Vumo.be9a7892b6642312" },
        // A lone surrogate is hashed as U+FFFD.
        { L"c:\\\xd800\\vumo.exe", false, "Dovrelint.Vumo.70262ab07eb0592c" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(app_user_model_id_for(c.path, c.installed), c.expected);
}

TEST(StartSteps, TheStartTimeCountsFrom1970AndNeverBelowZero)
{
    EXPECT_EQ(unix_millis_from_file_time(116'444'736'000'000'000ull), 0u);
    EXPECT_EQ(unix_millis_from_file_time(116'444'736'000'000'000ull + 12'345'678), 1234u);
    EXPECT_EQ(unix_millis_from_file_time(0), 0u);
}

TEST(RemoteCache, PruningRemovesOnlyWhatIsOlderThanADay)
{
    test::TempDir dir;
    dir.write_file("old.bin", "x");
    dir.write_file("old-folder/inner.bin", "y");
    dir.write_file("fresh.bin", "z");
    dir.write_file("almost-old.bin", "w");
    namespace fs = std::filesystem;
    make_older(dir.join("old.bin"), std::chrono::hours(25));
    make_older(dir.join("old-folder"), std::chrono::hours(48));
    make_older(dir.join("almost-old.bin"), std::chrono::hours(23));
    auto const now = fs::file_time_type::clock::now();

    EXPECT_EQ(prune_remote_cache(fs::u8path(dir.path()), now), 2u);
    EXPECT_FALSE(fs::exists(fs::u8path(dir.join("old.bin"))));
    EXPECT_FALSE(fs::exists(fs::u8path(dir.join("old-folder"))));
    EXPECT_TRUE(fs::exists(fs::u8path(dir.join("fresh.bin"))));
    EXPECT_TRUE(fs::exists(fs::u8path(dir.join("almost-old.bin"))));
    EXPECT_EQ(prune_remote_cache(fs::u8path(dir.join("missing")), now), 0u);
}

TEST(RemoteCache, TheFolderIsVumoRemoteInTheTemporaryFolder)
{
    auto const folder = remote_cache_folder();
    EXPECT_EQ(folder.filename(), "remote");
    EXPECT_EQ(folder.parent_path().filename(), "Vumo");
}

} // namespace
} // namespace vumo::app
