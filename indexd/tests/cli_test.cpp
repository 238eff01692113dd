// The daemon's command line: options, the service's command line and the allow list read back
// from it, its access rules, the error texts, and the commands' answers as a user sees them.

#include "indexd/cli.h"

#include "indexd/tests/host_process.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vumo::indexd {
namespace {

TEST(IndexdCommandLine, OptionValues)
{
    struct {
        std::vector<std::string> arguments;
        std::vector<std::string> values;
    } const cases[] = {
        { { "install", "--user", "S-1-5-1" }, { "S-1-5-1" } },
        { { "install", "--user" }, {} },
        { { "install" }, {} },
        { { "console", "--user", "--user", "x" }, { "--user", "x" } },
        { { "--user", "a", "b", "--user", "c" }, { "a", "c" } },
        { { "install", "--User", "a" }, {} },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.arguments.size());
        EXPECT_EQ(option_values(c.arguments, "--user"), c.values);
    }
}

TEST(IndexdCommandLine, ServiceCommandLineRoundTrip)
{
    std::vector<std::string> const users = { "S-1-5-21-1-1001", "S-1-5-21-1-1002" };
    std::string const line = service_command_line("C:\\Program Files\\Vumo\\vumo-indexd.exe", users);
    EXPECT_EQ(line,
        "\"C:\\Program Files\\Vumo\\vumo-indexd.exe\" --indexd run --allow S-1-5-21-1-1001 --allow S-1-5-21-1-1002");
    EXPECT_EQ(allowed_from_command_line(line), users);
    EXPECT_EQ(service_command_line("C:\\v.exe", {}), "\"C:\\v.exe\" --indexd run");
}

TEST(IndexdCommandLine, AllowListReadBack)
{
    struct {
        std::string_view line;
        std::vector<std::string> allowed;
    } const cases[] = {
        // A repeated user is kept once, in its first place.
        { "x --allow S-1-5-1 --allow S-1-5-2 --allow S-1-5-1", { "S-1-5-1", "S-1-5-2" } },
        // What follows --allow must be a SID; a trailing --allow has nothing to give.
        { "x --allow S-1-5-x --allow --allow S-1-5-3 --allow", { "S-1-5-3" } },
        { "x --allow s-1-5-1", {} },
        // Any Unicode white space separates: a tab, a no-break space, an ideographic space.
        { "x\t--allow\xC2\xA0S-1-5-4\xE3\x80\x80--allow  S-1-5-5", { "S-1-5-4", "S-1-5-5" } },
        { "", {} },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(allowed_from_command_line(c.line), c.allowed);
    }
}

TEST(IndexdCommandLine, ServiceAccessRules)
{
    std::string_view const base
        = "D:(A;;CCLCSWRPWPDTLOCRRC;;;SY)(A;;CCDCLCSWRPWPDTLOCRSDRCWDWO;;;BA)(A;;CCLCSWLOCRRC;;;IU)";
    EXPECT_EQ(base.size(), 88u);
    EXPECT_EQ(service_security_text({}), base);
    std::vector<std::string> const users = { "S-1-5-21-7-1001", "S-1-5-21-7-1002" };
    EXPECT_EQ(service_security_text(users),
        std::string(base) + "(A;;CCLCSWRPLOCRRC;;;S-1-5-21-7-1001)(A;;CCLCSWRPLOCRRC;;;S-1-5-21-7-1002)");
    EXPECT_EQ(service_description.size(), 212u);
}

TEST(IndexdCommandLine, InstallErrorTexts)
{
    using Kind = InstallError::Kind;
    std::string const denied = windows_error_text(5);
    EXPECT_TRUE(denied.ends_with(" (0x00000005)")) << denied;
    EXPECT_GT(denied.size(), std::string_view(" (0x00000005)").size());
    struct {
        InstallError error;
        std::string text;
    } const cases[] = {
        { { Kind::BadSid, 0, "S-1-5-" }, "not a SID: S-1-5-" },
        { { Kind::NoProgramFiles }, "cannot find Program Files" },
        { { Kind::NotStopped }, "the service did not stop" },
        { { Kind::OpenManager, 5 }, denied },
        { { Kind::CreateFolder, 5, "C:\\Program Files\\Vumo" }, "C:\\Program Files\\Vumo: " + denied },
        { { Kind::RemoveExecutable, 5, "C:\\v.exe" }, "C:\\v.exe: " + denied },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.error.text(), c.text);
    }
}

// Commands refused before anything is changed, as a user typing them sees the answer.
TEST(IndexdCommandLine, RefusedCommands)
{
    struct {
        std::string_view arguments;
        std::string output;
    } const cases[] = {
        { "", "vumo-indexd: usage: vumo-indexd install --user <SID> | uninstall | console | probe <drive>\n" },
        { "Install --user S-1-5-18", "vumo-indexd: unknown command: Install\n" },
        { "install", "vumo-indexd: install needs --user <SID>\n" },
        { "install --user", "vumo-indexd: install needs --user <SID>\n" },
        { "install --user S-1-", "vumo-indexd: install failed: not a SID: S-1-\n" },
        { "install --user S-1-5- --user S-1-5-18", "vumo-indexd: install failed: not a SID: S-1-5-\n" },
        { "install --user s-1-5", "vumo-indexd: install failed: not a SID: s-1-5\n" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.arguments);
        auto const run = test::run_host(c.arguments);
        EXPECT_EQ(run.exit_code, 1u);
        EXPECT_EQ(run.output, c.output);
    }
}

} // namespace
} // namespace vumo::indexd
