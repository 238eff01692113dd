#include "app/start/explorer_glue.h"

#include "app/settings/settings_files.h"
#include "platform/testing/temp_dir.h"

#include <gtest/gtest.h>

using namespace vumo::app;

namespace {

std::string describe(ExplorerTarget const& target)
{
    struct {
        std::string operator()(HandBackTarget const& t) const { return "hand back " + t.text; }
        std::string operator()(ThisPcTarget const&) const { return "this pc"; }
        std::string operator()(RecycleBinTarget const&) const { return "recycle bin"; }
        std::string operator()(PathTarget const& t) const { return "path " + t.text; }
    } visitor;
    return std::visit(visitor, target);
}

TEST(ExplorerTarget, tells_what_only_file_explorer_can_show)
{
    struct {
        char const* target;
        char const* expect;
    } const cases[] = {
        { "shell:RecycleBinFolder", "recycle bin" },
        { "SHELL:recyclebinfolder", "recycle bin" },
        { "::{645FF040-5081-101B-9F08-00AA002F954E}", "recycle bin" },
        { "shell:::{645ff040-5081-101b-9f08-00aa002f954e}", "recycle bin" },
        { "shell:MyComputerFolder", "this pc" },
        { "shell:homefolder", "this pc" },
        { "::{20D04FE0-3AEA-1069-A2D8-08002B30309D}", "this pc" },
        { "::{F874310E-B6B7-47DC-BC84-B9E6B38F5903}", "this pc" },
        { "::{679f85cb-0220-4080-b29b-5540cc05aab6}", "this pc" },
        { "  \"shell:MyComputerFolder\" ", "this pc" },
        { "shell:Downloads", "hand back shell:Downloads" },
        { "::{26EE0668-A00A-44D7-9371-BEB064C98683}", "hand back ::{26EE0668-A00A-44D7-9371-BEB064C98683}" },
        { "ms-settings:display", "hand back ms-settings:display" },
        { "search-ms:query=x", "hand back search-ms:query=x" },
        { "C:\\Users", "path C:\\Users" },
        { "c:", "path c:" },
        { "  \"D:\\Some folder\\\"  ", "path D:\\Some folder\\" },
        { "\\\\server\\share", "path \\\\server\\share" },
        { "relative\\folder", "path relative\\folder" },
        // A colon after characters that cannot form a scheme is no scheme.
        { "my folder:x", "path my folder:x" },
        { "C:\\a:b", "path C:\\a:b" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(describe(parse_explorer_target(c.target)), c.expect);
    }
}

TEST(SettingFlag, reads_only_a_top_level_boolean)
{
    struct {
        char const* document;
        bool expect;
    } const cases[] = {
        { R"({"win_e_opens_vumo": true})", true },
        { "\xEF\xBB\xBF{\"win_e_opens_vumo\": true}", true },
        { R"({"win_e_opens_vumo": false})", false },
        { R"({"win_e_opens_vumo": "true"})", false },
        { R"({"win_e_opens_vumo": 1})", false },
        { R"({"other": true})", false },
        { R"({"nested": {"win_e_opens_vumo": true}})", false },
        { R"({"win_e_opens_vumo": true)", false },
        { R"({"win_e_opens_vumo": true} x)", false },
        { "[true]", false },
        { "", false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.document);
        EXPECT_EQ(setting_flag_in(c.document, "win_e_opens_vumo"), c.expect);
    }
}

TEST(HandBackGuard, leaves_a_target_alone_that_keeps_coming_back)
{
    HandBackLog log;
    int64_t t = 1'700'000'000'000;
    // Four launches within the window; the fifth time the target is left alone, and stays so
    // while it keeps coming back (in any spelling of the same place).
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(count_hand_back_in(log, "shell:Downloads", t + i * 100), HandBackVerdict::Launch) << i;
    EXPECT_EQ(count_hand_back_in(log, "shell:Downloads", t + 400), HandBackVerdict::NewlyLeftAlone);
    EXPECT_EQ(count_hand_back_in(log, " SHELL:downloads\\ ", t + 500), HandBackVerdict::LeftAlone);
    // Another target is counted on its own.
    EXPECT_EQ(count_hand_back_in(log, "ms-settings:", t + 500), HandBackVerdict::Launch);

    // Once the target has stayed away for longer than the window, it is handed back again.
    EXPECT_EQ(count_hand_back_in(log, "shell:Downloads", t + 500 + 5001), HandBackVerdict::Launch);
    EXPECT_TRUE(log.left_alone.empty());
}

TEST(HandBackGuard, forgets_hand_backs_outside_the_window)
{
    int64_t const now = 1'000'000;
    struct {
        char const* name;
        std::vector<int64_t> earlier;
        HandBackVerdict expect;
    } const cases[] = {
        { "four within 5 s", { now - 5000, now - 10, now - 1, now }, HandBackVerdict::NewlyLeftAlone },
        { "one just too old", { now - 5001, now - 10, now - 1, now }, HandBackVerdict::Launch },
        { "one in the future", { now + 1, now - 10, now - 1, now }, HandBackVerdict::Launch },
        { "three", { now - 3, now - 2, now - 1 }, HandBackVerdict::Launch },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        HandBackLog log;
        for (int64_t time : c.earlier)
            log.recent.push_back({ time, "shell:downloads" });
        EXPECT_EQ(count_hand_back_in(log, "shell:Downloads", now), c.expect);
        // The file keeps what the next start needs to see, and only that.
        EXPECT_EQ(parse_hand_back_log(format_hand_back_log(log)), log);
    }
}

TEST(HandBackGuard, reads_its_file_leniently)
{
    HandBackLog const log = parse_hand_back_log("T\t12\tshell:a\r\n"
                                                "T\tx\tshell:b\n"
                                                "T\t13\n"
                                                "garbage\n"
                                                "L\tshell:a\n"
                                                "T\t-5\tc:\\d");
    HandBackLog expect;
    expect.recent = { { 12, "shell:a" }, { -5, "c:\\d" } };
    expect.left_alone = { "shell:a" };
    EXPECT_EQ(log, expect);
}

TEST(HandBackGuard, normalises_targets)
{
    struct {
        char const* target;
        char const* expect;
    } const cases[] = {
        { "  C:\\Users\\ ", "c:\\users" },
        { "C:\\Users//\\", "c:\\users" },
        { "shell:Down\tloads\r\n", "shell:downloads" },
        { "\xC3\x84RGER", "\xC3\xA4rger" },
        { "\\", "" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(normalise_hand_back_target(c.target), c.expect);
    }
}

TEST(HandBackGuard, remembers_across_starts_in_the_local_data_folder)
{
    vumo::test::TempDir dir;
    vumo::test::EnvVarGuard local("LOCALAPPDATA", dir.path());
    // Each start is a process of its own: only the file carries the count from one to the next.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(count_hand_back("shell:Downloads"), HandBackVerdict::Launch) << i;
    EXPECT_EQ(count_hand_back("shell:downloads\\"), HandBackVerdict::NewlyLeftAlone);
    EXPECT_EQ(count_hand_back("shell:Downloads"), HandBackVerdict::LeftAlone);

    auto const bytes = read_whole_file(dir.join("Vumo\\hand-backs.txt"));
    ASSERT_TRUE(bytes);
    HandBackLog const log = parse_hand_back_log(*bytes);
    EXPECT_EQ(log.recent.size(), 6u);
    EXPECT_EQ(log.left_alone, std::vector<std::string> { "shell:downloads" });
}

TEST(SettingFlag, is_read_from_the_roaming_settings_file)
{
    vumo::test::TempDir dir;
    vumo::test::EnvVarGuard roaming("APPDATA", dir.path());
    EXPECT_FALSE(read_setting_flag("win_e_opens_vumo"));
    dir.write_file("Vumo\\settings.json", "\xEF\xBB\xBF{\"win_e_opens_vumo\": true}");
    EXPECT_TRUE(read_setting_flag("win_e_opens_vumo"));
    EXPECT_FALSE(read_setting_flag("open_folders_in_vumo"));
}

} // namespace
