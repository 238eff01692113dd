#include "core/media/video_host_messages.h"

#include <gtest/gtest.h>

#include <limits>

namespace vumo::core {
namespace {

using namespace video_host;

TEST(VideoHostMessages, CommandsAreWrittenExactly)
{
    struct {
        Command command;
        std::string_view line;
    } const cases[] = {
        { Play {}, R"({"cmd":"play"})" },
        { Pause {}, R"({"cmd":"pause"})" },
        { Close {}, R"({"cmd":"close"})" },
        { Seek { 12.5 }, R"({"cmd":"seek","seconds":12.5})" },
        { Volume { 1 }, R"({"cmd":"volume","level":1.0})" },
        { Mute { true }, R"({"cmd":"mute","muted":true})" },
        { Open { 3, "C:\\Videos\\clip \"1\".mp4", 70254, 4812, 1280, 720 },
            R"({"cmd":"open","session":3,"path":"C:\\Videos\\clip \"1\".mp4","adapter":70254,"pid":4812,"max_width":1280,"max_height":720})" },
        // Characters beyond the Basic Multilingual Plane are written as they are.
        { Open { 1, "C:\\\xF0\x9F\x8E\xAC.mp4", 0, 1, 2, 3 },
            "{\"cmd\":\"open\",\"session\":1,\"path\":\"C:\\\\\xF0\x9F\x8E\xAC.mp4\",\"adapter\":0,\"pid\":1,"
            "\"max_width\":2,\"max_height\":3}" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.line);
        auto const line = encode_command(c.command);
        ASSERT_TRUE(line);
        EXPECT_EQ(*line, c.line);
        EXPECT_EQ(parse_command(*line), c.command);
    }
    EXPECT_FALSE(encode_command(Open { 1, "C:\\\xED\xA0\x80.mp4", 0, 1, 2, 3 }));
    // A number that is not finite is written as null, which no reader of a seek takes.
    auto const infinite = encode_command(Seek { std::numeric_limits<double>::infinity() });
    EXPECT_EQ(infinite, R"({"cmd":"seek","seconds":null})");
    EXPECT_FALSE(parse_command(*infinite));
}

TEST(VideoHostMessages, CommandReadingRules)
{
    struct {
        std::string_view line;
        std::optional<Command> command;
    } const cases[] = {
        { R"({"session":3,"path":"p","adapter":1,"pid":2,"max_width":4,"max_height":5,"cmd":"open"})",
            Open { 3, "p", 1, 2, 4, 5 } },
        { R"({"cmd":"pause","extra":[1,2]})", Pause {} },
        { R"({"cmd":"seek","seconds":5})", Seek { 5.0 } },
        { R"(["seek",5])", Seek { 5.0 } },
        { R"(["play"])", Play {} },
        { R"(["play",1])", std::nullopt },
        { "{\"cmd\":\"play\"}  \t", Play {} },
        { R"({"cmd":"play"} x)", std::nullopt },
        { R"({"cmd":"Play"})", std::nullopt },
        { R"({"cmd":"stop"})", std::nullopt },
        { R"({"muted":true})", std::nullopt },
        { R"({"cmd":"play","cmd":"play"})", std::nullopt },
        { R"({"cmd":"seek","seconds":1,"seconds":2})", std::nullopt },
        { R"({"cmd":"open","session":3,"path":"p","adapter":1,"pid":4812.0,"max_width":4,"max_height":5})",
            std::nullopt },
        { R"({"cmd":"open","session":3,"path":"p","adapter":1,"pid":-1,"max_width":4,"max_height":5})", std::nullopt },
        { R"({"cmd":"open","session":3,"path":"p","adapter":1,"pid":4294967296,"max_width":4,"max_height":5})",
            std::nullopt },
        { R"({"cmd":"mute","muted":1})", std::nullopt },
        { R"([])", std::nullopt },
        { "", std::nullopt },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(parse_command(c.line), c.command);
    }
}

TEST(VideoHostMessages, Reports)
{
    struct {
        Report report;
        std::string_view line;
    } const cases[] = {
        { Opened { 3, 1280, 720, 63.2, true, { 2148, 2152, 2156 }, 70254 },
            R"({"report":"opened","session":3,"width":1280,"height":720,"duration":63.2,"has_audio":true,"handles":[2148,2152,2156],"adapter":70254})" },
        { Opened { 4, 0, 0, std::nullopt, true, {}, 0 },
            R"({"report":"opened","session":4,"width":0,"height":0,"duration":null,"has_audio":true,"handles":[],"adapter":0})" },
        { Frame { 3, 1, 12.54 }, R"({"report":"frame","session":3,"index":1,"position":12.54})" },
        { Position { 3, 0.5 }, R"({"report":"position","session":3,"position":0.5})" },
        { Resized { 3, 640, 360, { 1, 2, 3 } },
            R"({"report":"resized","session":3,"width":640,"height":360,"handles":[1,2,3]})" },
        { State { 3, PlaybackState::Paused }, R"({"report":"state","session":3,"state":"paused"})" },
        { ErrorReport { 3, "can't play the file: timed out loading" },
            R"({"report":"error","session":3,"text":"can't play the file: timed out loading"})" },
        { Closed { 3 }, R"({"report":"closed","session":3})" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(encode_report(c.report), c.line);
        EXPECT_EQ(parse_report(c.line), c.report);
    }

    struct {
        std::string_view line;
        std::optional<Report> report;
    } const reading[] = {
        { R"({"report":"opened","session":3,"width":1,"height":2,"has_audio":false,"handles":[]})",
            Opened { 3, 1, 2, std::nullopt, false, {}, 0 } },
        { R"({"report":"opened","session":3,"width":1,"height":2,"duration":5,"has_audio":false})", std::nullopt },
        { R"(["opened",3,1,2,null,false,[7]])", Opened { 3, 1, 2, std::nullopt, false, { 7 }, 0 } },
        { R"(["opened",3,1,2,false,[7]])", std::nullopt },
        { R"({"report":"state","session":1,"state":{"ended":null}})", State { 1, PlaybackState::Ended } },
        { R"({"report":"state","session":1,"state":"stopped"})", std::nullopt },
        { R"({"report":"frame","session":1,"index":0,"position":null})", std::nullopt },
        { R"({"report":"resized","session":1,"width":1,"height":1,"handles":[-1]})", std::nullopt },
        { R"({"report":"closed","session":1,"extra":{"a":1}})", Closed { 1 } },
    };
    for (auto const& c : reading) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(parse_report(c.line), c.report);
    }
}

TEST(VideoHostMessages, SessionsAndHandlesOfReports)
{
    EXPECT_EQ(report_session(Frame { 9, 0, 0 }), 9u);
    EXPECT_EQ(
        report_handles(Opened { 1, 1, 1, std::nullopt, false, { 4, 5, 6 }, 0 }), (std::vector<uint64_t> { 4, 5, 6 }));
    EXPECT_EQ(report_handles(Resized { 1, 1, 1, { 8 } }), (std::vector<uint64_t> { 8 }));
    EXPECT_TRUE(report_handles(Closed { 1 }).empty());
}

} // namespace
} // namespace vumo::core
