#include "app/start/api_request.h"

#include <gtest/gtest.h>

using namespace vumo::app;

namespace {

TEST(ApiRequest, decodes_what_comes_on_the_standard_input)
{
    struct {
        char const* name;
        std::string bytes;
        std::string expect;
    } const cases[] = {
        { "utf-8", "{\"a\":\"\xC3\xA9\"}", "{\"a\":\"\xC3\xA9\"}" },
        { "utf-8 with mark", "\xEF\xBB\xBF{}", "{}" },
        { "mark alone", "\xEF\xBB\xBF", "" },
        { "broken utf-8",
            "a\xFF"
            "b",
            "a\xEF\xBF\xBD"
            "b" },
        { "utf-16 le", std::string("\xFF\xFE{\0}\0", 6), "{}" },
        { "utf-16 be", std::string("\xFE\xFF\0{\0}", 6), "{}" },
        { "utf-16 le, odd last byte", std::string("\xFF\xFE{\0}\0x", 7), "{}" },
        { "utf-16 le, lone surrogate",
            std::string("\xFF\xFE\x00\xD8"
                        "a\0",
                6),
            "\xEF\xBF\xBD"
            "a" },
        { "utf-16 le, pair", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), "\xF0\x9F\x98\x80" },
        { "empty", "", "" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decode_request_bytes(c.bytes), c.expect);
    }
}

TEST(ApiRequest, finds_the_request_in_the_argument_or_the_raw_command_line)
{
    std::string const object = R"({"cmd": "open", "path": "C:\\x"})";
    struct {
        char const* name;
        std::optional<std::string> argument;
        std::optional<std::string> raw;
        std::string expect;
    } const cases[] = {
        { "nothing after --api", std::nullopt, "vumo.exe --api", "" },
        { "a JSON argument", object, "vumo.exe --api \"...\"", object },
        { "a JSON argument with blanks", "  [1, 2] ", std::nullopt, "[1, 2]" },
        // A command prompt takes the inner quotes away; the raw line still has them.
        { "typed as it is", "{cmd: open}", R"(vumo.exe --api {"cmd": "open"})", R"({"cmd": "open"})" },
        { "after a quoted program name", "{cmd: open}", R"("C:\Program Files\vumo.exe" --api {"cmd": "open"}  )",
            R"({"cmd": "open"})" },
        { "wrapped in one more pair of quotes", "{cmd:open}", R"(vumo.exe --api " {"cmd":"open"} ")",
            R"({"cmd":"open"})" },
        // The raw line keeps the quotes of a quoted word, which makes it a JSON string.
        { "a quoted word", "x", R"(vumo.exe --api "x")", "\"x\"" },
        { "--api inside a word is not the option", "{x}", R"(vumo.exe x--api {"a":1})", "{x}" },
        { "the raw line holds no JSON either", "{x}", "vumo.exe --api {x}", "{x}" },
        { "no raw line", "{x}", std::nullopt, "{x}" },
        { "the first --api counts", "{x}", R"(vumo.exe --api {"a":1} --api {"b":2})", "{x}" },
        { "standard input", "-", "vumo.exe --api -", "{\"from\":\"input\"}" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        bool read = false;
        auto input = [&] {
            read = true;
            return std::string(" \xEF\xBB\xBF{\"from\":\"input\"}\n").substr(1);
        };
        EXPECT_EQ(api_request(c.argument, input, c.raw), c.expect);
        EXPECT_EQ(read, c.argument == "-");
    }
}

TEST(ApiRequest, the_reply_decides_the_exit_code)
{
    struct {
        char const* reply;
        int expect;
    } const cases[] = {
        { R"({"ok": true})", 0 },
        { R"({"error": "no such pane"})", 1 },
        { R"({"error": null})", 1 },
        { R"({"result": {"error": 1}})", 0 },
        { R"(["error"])", 0 },
        { "42", 0 },
        { "not json", 1 },
        { "", 1 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.reply);
        EXPECT_EQ(api_reply_exit_code(c.reply), c.expect);
    }
}

} // namespace
