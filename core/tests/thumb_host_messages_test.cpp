#include "core/media/thumb_host_messages.h"

#include "core/media/host_lines.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vumo::core {
namespace {

using namespace thumb_host;

TEST(ThumbHostMessages, RequestsAreWrittenInOrderAndRead)
{
    Request const request { 7, ThumbKind::Pdf, "C:\\Docs\\plan.pdf", 256 };
    auto const line = encode_request(request);
    ASSERT_TRUE(line);
    EXPECT_EQ(*line, R"({"id":7,"kind":"Pdf","path":"C:\\Docs\\plan.pdf","max_side":256})");
    EXPECT_EQ(parse_request(*line), request);

    // Quotes, backslashes and control characters are escaped and arrive unchanged.
    Request const odd { 1, ThumbKind::Video, "C:\\a \"b\"\t\x01.mp4", 96 };
    EXPECT_EQ(parse_request(*encode_request(odd)), odd);
    // A path that is not valid Unicode (a lone surrogate) is not written.
    auto const refused = encode_request({ 2, ThumbKind::Video, "C:\\\xED\xA0\x80.mp4", 96 });
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().context(), "path contains invalid UTF-8 characters");
}

TEST(ThumbHostMessages, RequestReadingRules)
{
    struct {
        std::string_view line;
        std::optional<Request> request;
    } const cases[] = {
        { R"({"path":"a","max_side":5,"id":3})", Request { 3, ThumbKind::Video, "a", 5 } },
        { R"({"id":3,"kind":"Details","path":"a","max_side":0,"extra":{"x":[1,null]}})",
            Request { 3, ThumbKind::Details, "a", 0 } },
        { R"({"id":3,"kind":{"Pdf":null},"path":"a","max_side":5})", Request { 3, ThumbKind::Pdf, "a", 5 } },
        { R"([4,"Video","b",9])", Request { 4, ThumbKind::Video, "b", 9 } },
        { R"(  {"id":3,"path":"a","max_side":5}  )", Request { 3, ThumbKind::Video, "a", 5 } },
        { R"({"id":3,"kind":"pdf","path":"a","max_side":5})", std::nullopt },
        { R"({"id":3,"kind":{"Pdf":1},"path":"a","max_side":5})", std::nullopt },
        { R"({"id":3,"path":"a","max_side":4294967296})", std::nullopt },
        { R"({"id":-3,"path":"a","max_side":5})", std::nullopt },
        { R"({"id":3.5,"path":"a","max_side":5})", std::nullopt },
        { R"({"id":3,"path":"a"})", std::nullopt },
        { R"({"id":3,"id":4,"path":"a","max_side":5})", std::nullopt },
        { R"({"id":3,"path":"a","max_side":5} x)", std::nullopt },
        { R"([4,"b",9])", std::nullopt },
        { R"([4,"Video","b",9,1])", std::nullopt },
        { R"({"id":3,"path":"a","max_side":5)", std::nullopt },
        { "   ", std::nullopt },
        { "", std::nullopt },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(parse_request(c.line), c.request);
    }
}

TEST(ThumbHostMessages, Replies)
{
    Reply const full { 8, std::nullopt, MediaDetails { 1920, 1080, 63500, std::nullopt } };
    EXPECT_EQ(encode_reply(full),
        R"({"id":8,"picture":null,"details":{"width":1920,"height":1080,"duration_ms":63500,"bitrate":null}})");
    EXPECT_EQ(parse_reply(encode_reply(full)), full);
    Reply const picture { 9, "ffd8", std::nullopt };
    EXPECT_EQ(encode_reply(picture), R"({"id":9,"picture":"ffd8","details":null})");
    EXPECT_EQ(parse_reply(encode_reply(picture)), picture);

    struct {
        std::string_view line;
        std::optional<Reply> reply;
    } const cases[] = {
        { R"({"id":5})", Reply { 5, std::nullopt, std::nullopt } },
        { R"({"details":{"width":null,"bitrate":7,"other":"x"},"id":5})",
            Reply { 5, std::nullopt, MediaDetails { std::nullopt, std::nullopt, std::nullopt, 7 } } },
        { R"({"id":5,"details":{"width":null,"height":null,"duration_ms":null,"bitrate":null}})",
            Reply { 5, std::nullopt, MediaDetails {} } },
        { R"([5,null,[1,2,3,4]])", Reply { 5, std::nullopt, MediaDetails { 1, 2, 3, 4 } } },
        { R"([5,null,[1,2,3]])", std::nullopt },
        { R"({"id":18446744073709551615})", Reply { 18446744073709551615ull, std::nullopt, std::nullopt } },
        { R"({"id":18446744073709551616})", std::nullopt },
        { R"({"id":-1})", std::nullopt },
        { R"({"id":1.0})", std::nullopt },
        { R"({"id":5,"details":{"width":-1}})", std::nullopt },
        { R"({"id":5,"picture":7})", std::nullopt },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(parse_reply(c.line), c.reply);
    }
}

TEST(ThumbHostMessages, HexText)
{
    EXPECT_EQ(to_hex(std::vector<uint8_t> { 0xFF, 0xD8, 0x01 }), "ffd801");
    EXPECT_EQ(from_hex("FFD8"), (std::vector<uint8_t> { 0xFF, 0xD8 }));
    EXPECT_EQ(from_hex("ffd8"), (std::vector<uint8_t> { 0xFF, 0xD8 }));
    EXPECT_EQ(from_hex(""), std::vector<uint8_t> {});
    EXPECT_FALSE(from_hex("ffd"));
    EXPECT_FALSE(from_hex("ffdg"));
}

// A stream handed out in pieces of a few bytes, so that lines cross reads.
LineReader reader_over(std::string text, size_t piece = 3)
{
    auto state = std::make_shared<std::pair<std::string, size_t>>(std::move(text), 0);
    return LineReader(
        [state, piece](std::span<uint8_t> buffer) -> IoResult<size_t> {
            size_t const n = std::min({ piece, buffer.size(), state->first.size() - state->second });
            std::memcpy(buffer.data(), state->first.data() + state->second, n);
            state->second += n;
            return n;
        },
        4);
}

TEST(HostLines, SplitsLinesAcrossReads)
{
    auto reader = reader_over("first line\r\nsecond\n\nlast without end");
    EXPECT_EQ(reader.next_line(), "first line");
    EXPECT_EQ(reader.next_line(), "second");
    EXPECT_EQ(reader.next_line(), "");
    EXPECT_EQ(reader.next_line(), "last without end");
    EXPECT_FALSE(reader.next_line());

    auto cr = reader_over("ends in cr\r");
    EXPECT_EQ(cr.next_line(), "ends in cr\r"); // no line feed: used whole

    // A line that is not UTF-8 ends the reading, as the end of the stream would.
    auto broken = reader_over("good\nbad \xC3\nlater\n");
    EXPECT_EQ(broken.next_line(), "good");
    EXPECT_FALSE(broken.next_line());
    EXPECT_FALSE(broken.next_line());

    std::string const long_line(100'000, 'x');
    auto big = reader_over(long_line + "\n", 4096);
    EXPECT_EQ(big.next_line(), long_line);
}

} // namespace
} // namespace vumo::core
