#include "core/location/location.h"

#include <gtest/gtest.h>

#include <string>

using namespace vumo::core;

namespace {

using MaybeText = std::optional<std::string>;
constexpr auto none = std::nullopt;

// A lone high surrogate as WTF-8: Windows allows it in names.
std::string const lone_surrogate = "\xED\xA0\x80";
std::string const replacement = "\xEF\xBF\xBD";

} // namespace

TEST(Location, Normalize)
{
    struct Case {
        char const* in;
        char const* out;
    } const cases[] = {
        { "C:/Users//Bob/./x/../", "C:\\Users\\Bob" },
        { "C:\\..\\x", "C:\\x" },
        { "a\\..\\..\\b", "b" },
        { "..\\x", "x" },
        { "\\\\server\\", "\\\\server" },
        { "\\\\server", "\\\\server" },
        { "\\\\server\\share\\", "\\\\server\\share\\" },
        { "\\\\server\\share", "\\\\server\\share" },
        // The prefix stays as written; only the separators after it become "\".
        { "//server/share/a/../b", "//server/share\\b" },
        { "\\\\server\\share\\..\\..", "\\\\server\\share\\" },
        { "SFTP://Host/a/../b", "sftp://host/b" },
        { "C:", "C:" },
        { "c:x\\..\\y", "c:y" },
        { "\\temp\\.\\", "\\temp" },
        { "\\\\?\\C:\\a\\.\\b", "\\\\?\\C:\\a\\b" },
        // In a verbatim path "/" is part of a name.
        { "\\\\?\\C:\\a/b\\c", "\\\\?\\C:\\a/b\\c" },
        { "\\\\.\\COM1", "\\\\.\\COM1" },
        { "\\\\?", "\\?" },
        { "\\\\", "\\" },
        { "", "" },
        // A remote-looking text that does not parse is a plain path.
        { "sftp:///x", "sftp:\\x" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(normalize_location(c.in), c.out);
    }
    // Exact text survives, lone surrogates included.
    EXPECT_EQ(normalize_location("C:\\a" + lone_surrogate + "\\.\\"), "C:\\a" + lone_surrogate);
}

TEST(Location, BareServerName)
{
    struct Case {
        char const* in;
        MaybeText server;
    } const cases[] = {
        { "\\\\server", "server" },
        { "\\\\server\\", "server" },
        { "\\\\server\\\\", none },
        { "\\\\server\\share", none },
        { "\\\\ser/ver", none },
        { "\\\\", none },
        { "\\\\\\", none },
        { "\\\\?", none },
        { "\\\\.\\", none },
        { "//server", none },
        { "server", none },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(bare_server_name(c.in), c.server);
    }
    EXPECT_EQ(bare_server_name("\\\\s" + lone_surrogate), none);
}

TEST(Location, StripVerbatimPrefix)
{
    struct Case {
        char const* in;
        char const* out;
    } const cases[] = {
        { "\\\\?\\UNC\\server\\share\\dir", "\\\\server\\share\\dir" },
        { "\\\\?\\UNC\\server\\share", "\\\\server\\share\\" },
        { "\\\\?\\C:\\dir", "C:\\dir" },
        { "\\\\?\\c:\\dir\\sub", "C:\\dir\\sub" },
        { "\\\\?\\C:", "C:" },
        { "\\\\?\\Volume{x}\\a", "\\\\?\\Volume{x}\\a" },
        { "\\\\.\\PhysicalDrive0", "\\\\.\\PhysicalDrive0" },
        { "C:\\dir", "C:\\dir" },
        { "\\\\server\\share\\x", "\\\\server\\share\\x" },
        // Malformed verbatim forms are carried through or cut down, never read past their end.
        { "\\\\?\\", "\\\\?\\" },
        { "\\\\?\\UNC\\", "\\\\\\" },
        { "\\\\?\\UNC\\server", "\\\\server\\" },
        { "\\\\?\\C:dir", "\\\\?\\C:dir" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(strip_verbatim_prefix(c.in), c.out);
    }
}

TEST(Location, PathFromComponents)
{
    EXPECT_EQ(path_from_components("C:\\a\\b", 0), "C:\\a\\b");
    EXPECT_EQ(path_from_components("C:\\a\\b", 1), "\\a\\b");
    EXPECT_EQ(path_from_components("C:\\a\\b", 2), "a\\b");
    EXPECT_EQ(path_from_components("C:/a/./../b", 2), "a\\.\\..\\b");
    EXPECT_EQ(path_from_components("C:\\a", 3), "");
    EXPECT_EQ(path_from_components("C:\\a", 99), "");
}

TEST(Location, JoinTypedText)
{
    struct Case {
        char const* base;
        char const* typed;
        MaybeText out;
    } const cases[] = {
        { "C:\\Users", "Bob", "C:\\Users\\Bob" },
        { "C:\\Users", "  \"D:\"  ", "D:\\" },
        { "C:\\Users", "\\Windows", "C:\\Windows" },
        { "C:\\Users", "../x", "C:\\x" },
        { "C:\\Users", "..\\..\\..\\x", "C:\\x" },
        { "C:\\Users", "\\\\server\\share", "\\\\server\\share" },
        { "C:\\Users", "//server/share/", "\\\\server\\share\\" },
        { "C:\\Users", "\\\\server", "\\\\server" },
        { "C:\\Users", "E:\\data/x", "E:\\data\\x" },
        { "C:\\Users", "C:Bob", "C:Bob" },
        { "C:\\", "Bob", "C:\\Bob" },
        { "C:", "Bob", "C:Bob" },
        { "", "Bob", "Bob" },
        { "\\\\server\\share", "x", "\\\\server\\share\\x" },
        { "\\\\?\\C:\\a", "b", "\\\\?\\C:\\a\\b" },
        { "C:\\Users", "", none },
        { "C:\\Users", " \t ", none },
        { "C:\\Users", "\"\"\"", none },
        { "C:\\Users", " \" \" ", none },
        { "C:\\Users", "sftp://host/x", "sftp://host/x" },
        { "C:\\Users", "sftp://j%40doe@host/My%20Files", "sftp://j@doe@host/My Files" },
        { "sftp://host/a", "b/../c", "sftp://host/a/c" },
        { "sftp://host/a", "%41", "sftp://host/a/%41" },
        { "sftp://host/a", "../../..", "sftp://host" },
        { "sftp://host/a", "D:", "sftp://host/a/D:" },
        // A remote address that does not parse is not taken as one.
        { "C:\\Users", "sftp://my host/x", "C:\\Users\\sftp:\\my host\\x" },
        // Two characters with a colon second, the first not ASCII.
        { "C:\\Users", "\xC3\x84:", "C:\\Users\\\xC3\x84:" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.base) + " + " + c.typed);
        EXPECT_EQ(join_location(c.base, c.typed), c.out);
    }
}

TEST(Location, Parent)
{
    struct Case {
        char const* in;
        MaybeText parent;
    } const cases[] = {
        { "C:\\a\\b\\", "C:\\a" },
        { "C:\\a", "C:\\" },
        { "C:/a/b", "C:/a" },
        { "C:\\", none },
        { "C:", none },
        { "C:a", "C:" },
        { "a", "" },
        { "a\\b", "a" },
        { "\\temp", "\\" },
        { "\\", none },
        { "\\\\server\\share\\x", "\\\\server\\share\\" },
        { "\\\\server\\share", "\\\\server" },
        { "\\\\server\\share\\", "\\\\server" },
        { "\\\\server", none },
        { "\\\\?\\UNC\\server\\share", none },
        { "\\\\?\\UNC\\server\\share\\x", "\\\\?\\UNC\\server\\share\\" },
        { "\\\\?\\C:\\", none },
        { "sftp://host/a", "sftp://host" },
        { "sftp://host/a/b", "sftp://host/a" },
        { "sftp://host", none },
        { "", none },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(parent_location(c.in), c.parent);
    }
}

TEST(Location, Crumbs)
{
    struct Case {
        char const* in;
        std::vector<LocationCrumb> crumbs;
    } const cases[] = {
        { "C:\\Users\\Bob", { { "C:", "C:\\" }, { "Users", "C:\\Users" }, { "Bob", "C:\\Users\\Bob" } } },
        { "c:/x/./../y", { { "C:", "c:\\" }, { "x", "c:\\x" }, { "y", "c:\\x\\y" } } },
        { "sftp://bob@server:2222/home/bob",
            { { "server:2222", "sftp://bob@server:2222" }, { "home", "sftp://bob@server:2222/home" },
                { "bob", "sftp://bob@server:2222/home/bob" } } },
        { "https://[fe80::1]/", { { "[fe80::1]", "https://[fe80::1]" } } },
        { "\\\\server\\share\\dir",
            { { "server", "\\\\server" }, { "share", "\\\\server\\share\\" }, { "dir", "\\\\server\\share\\dir" } } },
        { "\\\\server\\share", { { "server", "\\\\server" }, { "share", "\\\\server\\share" } } },
        { "\\\\server", { { "server", "\\\\server" } } },
        { "\\\\?\\UNC\\srv\\sh\\d", { { "\\\\srv\\sh", "\\\\?\\UNC\\srv\\sh\\" }, { "d", "\\\\?\\UNC\\srv\\sh\\d" } } },
        { "\\\\?\\c:\\d", { { "C:", "\\\\?\\c:\\" }, { "d", "\\\\?\\c:\\d" } } },
        { "\\\\.\\COM1", { { "\\\\.\\COM1", "\\\\.\\COM1" } } },
        { "\\temp", { { "\\", "\\" }, { "temp", "\\temp" } } },
        { "", {} },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(location_crumbs(c.in), c.crumbs);
    }
    // Labels are shown, so they are well-formed text; locations keep the exact name.
    auto const crumbs = location_crumbs("C:\\x" + lone_surrogate);
    ASSERT_EQ(crumbs.size(), 2u);
    EXPECT_EQ(crumbs[1].label, "x" + replacement);
    EXPECT_EQ(crumbs[1].location, "C:\\x" + lone_surrogate);
}

TEST(Location, DisplayNames)
{
    struct Case {
        std::string in;
        MaybeText display;
        MaybeText leaf;
    } const cases[] = {
        { "C:\\Users\\Bob\\", "Bob", none },
        { "C:\\Users\\Bob", "Bob", "Bob" },
        { "C:\\", none, none },
        { "\\\\server\\share", "share", "share" },
        { "\\\\server\\share\\", "share", none },
        { "C:\\a\\..", none, ".." },
        { "C:\\ \t tab\x01\x7F\xC2\x85name \xC2\xA0", " \t tab\x01\x7F\xC2\x85name \xC2\xA0", "tabname" },
        { "C:\\\x1F\x1F", "\x1F\x1F", none },
        { "x" + lone_surrogate, "x" + replacement, "x" + replacement },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(path_display_name(c.in), c.display);
        EXPECT_EQ(display_leaf_name(c.in), c.leaf);
    }
}

TEST(Location, FoldedComponents)
{
    std::vector<FoldedComponent> const expected = {
        { "c:", "C:" },
        { "users", "Users" },
        { "\xC3\xA4rger", "\xC3\x84rger" },
    };
    EXPECT_EQ(folded_components("C:/Users/./x/../\xC3\x84rger/"), expected);
    std::vector<FoldedComponent> const unc = { { "\\\\srv\\sh", "\\\\SRV\\Sh" }, { "d", "D" } };
    EXPECT_EQ(folded_components("\\\\SRV\\Sh\\D"), unc);
    EXPECT_TRUE(folded_components("").empty());

    // Whether one path is another or lies below it is decided over these components.
    struct {
        char const* path;
        char const* root;
        bool under;
    } const cases[] = {
        { "C:\\Temp\\Vumo", "c:\\temp\\vumo", true },
        { "C:\\Temp\\Vumo\\a\\b.txt", "C:\\Temp\\Vumo\\", true },
        { "C:\\Temp\\x\\..\\Vumo\\a", "C:\\Temp\\Vumo", true },
        { "C:\\Temp\\Vumo2\\a", "C:\\Temp\\Vumo", false },
        { "C:\\Temp", "C:\\Temp\\Vumo", false },
        { "D:\\Temp\\Vumo", "C:\\Temp\\Vumo", false },
        { "\\\\srv\\share\\Vumo", "\\\\SRV\\Share", true },
        { "C:\\Temp", "", false },
    };
    for (auto const& c : cases)
        EXPECT_EQ(is_at_or_under(c.path, c.root), c.under) << c.path << " " << c.root;
}

TEST(Location, StripSurroundingQuotes)
{
    struct Case {
        char const* in;
        char const* out;
    } const cases[] = {
        { " \"a b\" ", "a b" },
        { "\" a b \"", "a b" },
        { "\"a\"b\"", "\"a\"b\"" },
        { "\"", "\"" },
        { "\"\"", "" },
        { "a \"b\"", "a \"b\"" },
        { "  plain  ", "plain" },
        { "", "" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(strip_surrounding_quotes(c.in), c.out);
    }
}

TEST(Location, CheckFileName)
{
    struct Case {
        std::string name;
        std::optional<NameProblem> problem;
    } const cases[] = {
        { "report.txt", std::nullopt },
        { "   ", NameProblem::Empty },
        { "", NameProblem::Empty },
        { "a|b", NameProblem::BadChars },
        { "a/b", NameProblem::BadChars },
        { "what?", NameProblem::BadChars },
        { "tab\there", NameProblem::BadChars },
        { "c1\xC2\x85x", NameProblem::BadChars }, // U+0085, a C1 control
        { "\xC2\xA0x", std::nullopt }, // U+00A0 is printable
        { "name.", NameProblem::Trailing },
        { "name ", NameProblem::Trailing },
        { std::string(256, 'a'), NameProblem::TooLong },
        { std::string(255, 'a'), std::nullopt },
        { std::string(254, 'a') + "\xF0\x9F\x98\x80", NameProblem::TooLong }, // a surrogate pair is two units
        { std::string(253, 'a') + "\xF0\x9F\x98\x80", std::nullopt },
        { std::string(300, 'a') + " ", NameProblem::Trailing },
        { "con", NameProblem::Reserved },
        { "Com1.txt", NameProblem::Reserved },
        { "lpt9 .log", NameProblem::Reserved },
        { "AUX.tar.gz", NameProblem::Reserved },
        { "nul", NameProblem::Reserved },
        { "COM10", std::nullopt },
        { "COM0", std::nullopt },
        { "LPT0.txt", std::nullopt },
        { ".con", std::nullopt },
        { "CONSOLE", std::nullopt },
        { " CON", std::nullopt },
        { "x" + lone_surrogate, std::nullopt },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(check_file_name(c.name), c.problem);
    }
}

TEST(Location, LongAndWslPaths)
{
    std::string const base = "C:\\";
    EXPECT_FALSE(is_long_path(base + std::string(256, 'a')));
    EXPECT_TRUE(is_long_path(base + std::string(257, 'a')));
    // Counted in UTF-16 units, not bytes: 259 units here although far more bytes.
    std::string wide = base;
    for (int i = 0; i < 128; ++i)
        wide += "\xF0\x9F\x98\x80";
    EXPECT_FALSE(is_long_path(wide));
    EXPECT_TRUE(is_long_path(wide + "a"));
    EXPECT_FALSE(is_long_path(""));

    struct Case {
        std::string path;
        bool wsl;
    } const cases[] = {
        { "\\\\WSL$\\Ubuntu\\home", true },
        { "\\\\?\\UNC\\wsl.localhost\\Ubuntu", true },
        { "\\\\wsl.localhost", true },
        { "//wsl$/x", false },
        { "\\\\?\\unc\\wsl$\\x", false },
        { "\\\\wslx\\y", false },
        { "\\\\wsl$x\\y", false },
        { "\\", false },
        { "", false },
        { "\\\\wsl$\\" + lone_surrogate, false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(is_wsl_path(c.path), c.wsl);
    }
}

TEST(Location, ChildPathAndTimes)
{
    EXPECT_EQ(child_path("C:\\a", "b"), "C:\\a\\b");
    EXPECT_EQ(child_path("C:\\", "b"), "C:\\\\b");
    EXPECT_EQ(child_path(std::nullopt, "b"), "b");

    constexpr uint64_t two_to_63 = uint64_t(1) << 63;
    EXPECT_EQ(time_from_filetime(0), FileTime(0));
    EXPECT_EQ(time_from_filetime(two_to_63 - 1), FileTime(two_to_63 - 1));
    EXPECT_EQ(time_from_filetime(two_to_63), std::nullopt);
    EXPECT_EQ(time_from_filetime(UINT64_MAX), std::nullopt);
    EXPECT_EQ(filetime_parts_to_time(0, 0), FileTime(0));
    EXPECT_EQ(filetime_parts_to_time(0, 0x80000000u), std::nullopt);
    EXPECT_EQ(filetime_parts_to_time(0xFFFFFFFFu, 0x7FFFFFFFu), FileTime(two_to_63 - 1));
    // 2024-01-01 00:00 UTC.
    EXPECT_EQ(filetime_parts_to_time(0x7689C000u, 0x01DA3C45u), FileTime(133485408000000000));
}

TEST(Location, MalformedAndHugeInputStayBounded)
{
    std::string deep;
    for (int i = 0; i < 500; ++i)
        deep += "d\\";
    std::vector<std::string> const inputs = {
        "",
        "\\",
        "\\\\",
        "\\\\\\\\",
        "\\\\?\\",
        "\\\\?\\UNC",
        "\\\\?\\UNC\\",
        "\\\\?\\UNC\\\\\\",
        "\\\\?\\C:\\..\\..",
        "\\\\.\\",
        "\\\\.",
        "//?/C:/x",
        "\\\\server\\\\share\\x",
        ":",
        "C:",
        "C:\\..\\..\\..",
        "C:\\" + std::string(40000, 'a'),
        "\\\\server\\share\\" + deep,
        "sftp://",
        "sftp://[",
        "sftp://h/" + deep,
        "%",
        "\xFF\xFE\\\x80",
        "C:\\" + lone_surrogate + "\\" + lone_surrogate,
        "\\\\" + lone_surrogate + "\\share",
    };
    for (auto const& path : inputs) {
        SCOPED_TRACE(path.substr(0, 40));
        auto const normal = normalize_location(path);
        EXPECT_EQ(normalize_location(normal), normal);
        // Going up always ends, one level at a time.
        std::optional<std::string> up = path;
        int steps = 0;
        while ((up = parent_location(*up)) && steps < 1000)
            ++steps;
        EXPECT_LT(steps, 1000);
        (void)location_crumbs(path);
        (void)folded_components(path);
        (void)strip_verbatim_prefix(path);
        (void)path_display_name(path);
        (void)display_leaf_name(path);
        (void)join_location(path, path);
        (void)check_file_name(path);
        (void)is_wsl_path(path);
    }
}
