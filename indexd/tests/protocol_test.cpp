// The daemon pipe's frames: every message survives both codecs, and every length, count, tag and
// text check refuses a broken payload without reading past it.

#include "indexd/protocol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace vumo::indexd {
namespace {

// Windows' ERROR_HANDLE_EOF, the error of a frame cut short: the peer went away.
constexpr uint32_t handle_eof = 38;

// Payload bytes spelled out field by field.
class Bytes {
public:
    Bytes& u8(uint8_t value) { return put(value, 1); }
    Bytes& u16(uint16_t value) { return put(value, 2); }
    Bytes& u32(uint32_t value) { return put(value, 4); }
    Bytes& u64(uint64_t value) { return put(value, 8); }
    Bytes& raw(std::string_view bytes)
    {
        m_bytes += bytes;
        return *this;
    }
    Bytes& units(std::initializer_list<uint16_t> units)
    {
        u32(static_cast<uint32_t>(units.size()));
        for (uint16_t const unit : units)
            u16(unit);
        return *this;
    }
    Bytes& listed(std::string_view name)
    {
        return u32(0xFFFFFFFF)
            .u32(0x20)
            .u64(12)
            .u32(1'700'000'000)
            .u8(0)
            .u16(static_cast<uint16_t>(name.size()))
            .raw(name);
    }
    std::string const& str() const { return m_bytes; }

private:
    Bytes& put(uint64_t value, int width)
    {
        for (int i = 0; i < width; ++i)
            m_bytes.push_back(static_cast<char>(static_cast<uint8_t>(value >> (8 * i))));
        return *this;
    }
    std::string m_bytes;
};

std::string payload_of(std::string const& frame) { return frame.substr(4); }

// One end of a connection in memory: reads hand out what was queued, at most `chunk` bytes a
// call; writes are kept, at most `chunk` bytes a call, or none when `chunk` is 0.
class MemoryStream final : public ByteStream {
public:
    explicit MemoryStream(std::string input = {}, size_t chunk = SIZE_MAX)
        : m_input(std::move(input))
        , m_chunk(chunk)
    {
    }
    Result<size_t> read_some(std::span<char> buffer) override
    {
        size_t const count = std::min({ buffer.size(), m_input.size() - m_read, m_chunk });
        std::copy_n(m_input.data() + m_read, count, buffer.data());
        m_read += count;
        return count;
    }
    Result<size_t> write_some(std::string_view bytes) override
    {
        size_t const count = std::min(bytes.size(), m_chunk);
        written.append(bytes.substr(0, count));
        return count;
    }
    size_t bytes_read() const { return m_read; }
    std::string written;

private:
    std::string m_input;
    size_t m_read = 0;
    size_t m_chunk;
};

TEST(IndexProtocol, EveryMessageSurvivesEncodingAndDecoding)
{
    Cursor const cursor { 0x1122334455667788, -5 };
    IndexdRequest const requests[] = {
        request::Hello { 1 },
        request::GetCursor { "C:\\" },
        request::GetCursor { "" },
        request::Follow { "d:\\", cursor },
        request::List { "E:\\", false },
        request::List { "E:\\", true },
    };
    for (auto const& request : requests) {
        SCOPED_TRACE(request.index());
        auto const frame = encode_request_frame(request);
        ASSERT_TRUE(frame);
        EXPECT_EQ(decode_request(payload_of(*frame)), request);
    }
    IndexdReply const replies[] = {
        reply::Hello { 7 },
        reply::Cursor {},
        reply::Cursor { cursor },
        reply::Changes { {}, cursor },
        reply::Changes { { { "C:\\Users\\ana\\\U0001F600 notes.txt", false }, { "C:\\new", true } }, cursor },
        reply::CaughtUp {},
        reply::Lost {},
        reply::Ping {},
        reply::Listing {},
        reply::Listing { { { listed_in_root, "Windows", 0x10, 0, 1'600'000'000, false },
            { 0, "\xE5\x9C\x96.png", 0x20, 0xFFFFFFFFFF, 0, true } } },
        reply::ListDone {},
        reply::ListFailed { "volume C:\\ could not be opened" },
        reply::ListFailed { "" },
    };
    for (auto const& reply : replies) {
        SCOPED_TRACE(reply_text(reply));
        auto const frame = encode_reply_frame(reply);
        ASSERT_TRUE(frame);
        EXPECT_EQ(decode_reply(payload_of(*frame)), reply);
    }
}

TEST(IndexProtocol, FieldsGoOnTheWireInTheirOrder)
{
    Cursor const cursor { 3, 4 };
    struct {
        std::string_view name;
        Result<std::string> frame;
        std::string expected;
    } const cases[] = {
        { "hello", encode_request_frame(request::Hello { 1 }), Bytes().u32(5).u8(0).u32(1).str() },
        // The cursor of a follow comes after the volume...
        { "follow", encode_request_frame(request::Follow { "C:\\", cursor }),
            Bytes().u32(27).u8(2).units({ 'C', ':', '\\' }).u64(3).u64(4).str() },
        { "list low priority", encode_request_frame(request::List { "C:\\", true }),
            Bytes().u32(12).u8(3).units({ 'C', ':', '\\' }).u8(1).str() },
        { "list", encode_request_frame(request::List { "C:\\", false }),
            Bytes().u32(11).u8(3).units({ 'C', ':', '\\' }).str() },
        // ...and that of a change batch before the count.
        { "changes", encode_reply_frame(reply::Changes { { { "a", true } }, cursor }),
            Bytes().u32(28).u8(2).u64(3).u64(4).u32(1).u8(1).units({ 'a' }).str() },
        { "listing", encode_reply_frame(reply::Listing { { { 2, "ab", 0x10, 9, 77, true } } }),
            Bytes().u32(30).u8(6).u32(1).u32(2).u32(0x10).u64(9).u32(77).u8(1).u16(2).raw("ab").str() },
        { "no cursor", encode_reply_frame(reply::Cursor {}), Bytes().u32(2).u8(1).u8(0).str() },
        { "list failed", encode_reply_frame(reply::ListFailed { "no" }), Bytes().u32(5).u8(8).u16(2).raw("no").str() },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.frame);
        EXPECT_EQ(*c.frame, c.expected);
    }
}

TEST(IndexProtocol, BrokenRepliesAreRefused)
{
    struct {
        std::string_view name;
        std::string payload;
    } const cases[] = {
        { "no tag", "" },
        { "unknown tag", Bytes().u8(9).str() },
        { "tag 255", Bytes().u8(255).str() },
        { "hello short", Bytes().u8(0).u8(1).u8(0).u8(0).str() },
        { "hello long", Bytes().u8(0).u32(1).u8(0).str() },
        { "caught up with a byte", Bytes().u8(3).u8(0).str() },
        { "ping with a byte", Bytes().u8(5).u8(1).str() },
        { "list done with a byte", Bytes().u8(7).u8(1).str() },
        { "cursor presence 2", Bytes().u8(1).u8(2).u64(1).u64(2).str() },
        { "cursor without presence", Bytes().u8(1).str() },
        { "cursor 15 bytes", Bytes().u8(1).u8(1).u64(1).u32(0).u16(0).u8(0).str() },
        { "no cursor then a byte", Bytes().u8(1).u8(0).u8(0).str() },
        { "changes without count", Bytes().u8(2).u64(1).u64(2).str() },
        // Two records announced, room for one at most: (N - 21) / 5 = 1.
        { "changes count too big", Bytes().u8(2).u64(1).u64(2).u32(2).u8(0).units({ 'a', 'b' }).str() },
        { "changes count huge", Bytes().u8(2).u64(1).u64(2).u32(0xFFFFFFFF).str() },
        { "change path past the end", Bytes().u8(2).u64(1).u64(2).u32(1).u8(0).u32(3).u16('a').u16('b').str() },
        { "change path odd byte", Bytes().u8(2).u64(1).u64(2).u32(1).u8(0).units({ 'a' }).u8(0).str() },
        { "changes fewer than counted", Bytes().u8(2).u64(1).u64(2).u32(2).u8(0).units({}).u8(0).str() },
        // Two records announced, room for one at most: (N - 5) / 23 = 1.
        { "listing count too big", Bytes().u8(6).u32(2).listed("").raw(std::string(22, 'x')).str() },
        { "listing count huge", Bytes().u8(6).u32(0xFFFFFFFF).str() },
        { "listing without count", Bytes().u8(6).u16(0).str() },
        { "listed record short", Bytes().u8(6).u32(1).u32(0).u32(0).u64(0).u32(0).u8(0).u8(0).str() },
        { "listed name past the end", Bytes().u8(6).u32(1).listed("abc").str().substr(0, 5 + 23 + 2) },
        { "listed name not utf-8", Bytes().u8(6).u32(2).listed("ok").listed("\xFF").str() },
        { "listed name a surrogate", Bytes().u8(6).u32(1).listed("\xED\xA0\x80").str() },
        { "listing byte left over", Bytes().u8(6).u32(1).listed("a").u8(0).str() },
        { "list failed without length", Bytes().u8(8).u8(0).str() },
        { "list failed past the end", Bytes().u8(8).u16(5).raw("abc").str() },
        { "list failed not utf-8", Bytes().u8(8).u16(2).raw("\xC3\x28").str() },
        { "list failed byte left over", Bytes().u8(8).u16(1).raw("ab").str() },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const reply = decode_reply(c.payload);
        ASSERT_FALSE(reply) << reply_text(*reply);
        EXPECT_EQ(reply.error().context(), bad_reply_text);
        EXPECT_TRUE(is_protocol_error(reply.error()));
    }
}

TEST(IndexProtocol, BrokenRequestsAreRefused)
{
    struct {
        std::string_view name;
        std::string payload;
    } const cases[] = {
        { "no tag", "" },
        { "tag 4", Bytes().u8(4).units({ 'C' }).str() },
        { "hello short", Bytes().u8(0).u16(1).u8(0).str() },
        { "hello long", Bytes().u8(0).u32(1).u8(1).str() },
        { "volume count past the end", Bytes().u8(1).u32(4).u16('C').u16(':').u16('\\').str() },
        { "volume count huge", Bytes().u8(1).u32(0x80000000).str() },
        { "volume odd byte", Bytes().u8(1).units({ 'C' }).u8(0).str() },
        { "volume without count", Bytes().u8(1).u16(0).str() },
        { "follow without cursor", Bytes().u8(2).units({ 'C' }).str() },
        { "follow short cursor", Bytes().u8(2).units({ 'C' }).u64(1).u32(0).str() },
        { "follow byte left over", Bytes().u8(2).units({ 'C' }).u64(1).u64(2).u8(0).str() },
        { "list two trailing bytes", Bytes().u8(3).units({ 'C' }).u8(1).u8(1).str() },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const request = decode_request(c.payload);
        ASSERT_FALSE(request) << request->index();
        EXPECT_EQ(request.error().context(), bad_request_text);
        EXPECT_TRUE(is_protocol_error(request.error()));
    }
}

TEST(IndexProtocol, ListTakesAnyNonzeroTrailingByteAsLowPriority)
{
    struct {
        std::string payload;
        bool low_priority;
    } const cases[] = {
        { Bytes().u8(3).units({ 'C', ':', '\\' }).str(), false },
        { Bytes().u8(3).units({ 'C', ':', '\\' }).u8(0).str(), false },
        { Bytes().u8(3).units({ 'C', ':', '\\' }).u8(7).str(), true },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.payload.size());
        EXPECT_EQ(decode_request(c.payload), IndexdRequest(request::List { "C:\\", c.low_priority }));
    }
    // Flags elsewhere likewise: any nonzero byte is true.
    auto const changes = decode_reply(Bytes().u8(2).u64(0).u64(0).u32(1).u8(0x80).units({ 'a' }).str());
    ASSERT_TRUE(changes);
    EXPECT_TRUE(std::get<reply::Changes>(*changes).changes.at(0).moved_in);
}

TEST(IndexProtocol, UnpairedSurrogatesInPathsSurviveUnitForUnit)
{
    struct {
        std::string_view name;
        std::initializer_list<uint16_t> units;
    } const cases[] = {
        { "lone high", { 'C', ':', '\\', 0xD800, 'x' } },
        { "lone low at the end", { 'C', ':', '\\', 0xDC01 } },
        { "low before high", { 0xDC00, 0xD800 } },
        { "a pair", { 0xD83D, 0xDE00 } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string const payload = Bytes().u8(2).u64(1).u64(2).u32(1).u8(0).units(c.units).str();
        auto const reply = decode_reply(payload);
        ASSERT_TRUE(reply);
        auto const frame = encode_reply_frame(*reply);
        ASSERT_TRUE(frame);
        EXPECT_EQ(payload_of(*frame), payload);
    }
}

TEST(IndexProtocol, WritersKeepShortTextsReadable)
{
    // A failure text past 65,535 bytes is cut where a character begins: the reader refuses a
    // broken character, and with it the whole message.
    std::string long_text;
    for (int i = 0; i < 40'000; ++i)
        long_text += "\xC3\xA9"; // é
    auto const failed = encode_reply_frame(reply::ListFailed { long_text });
    ASSERT_TRUE(failed);
    auto const decoded = decode_reply(payload_of(*failed));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(std::get<reply::ListFailed>(*decoded).text, long_text.substr(0, 65'534));

    // A name that holds an unpaired surrogate goes out with U+FFFD in its place.
    auto const listing = encode_reply_frame(reply::Listing { { { listed_in_root,
        "a\xED\xA0\x80"
        "b" } } });
    ASSERT_TRUE(listing);
    auto const listed = decode_reply(payload_of(*listing));
    ASSERT_TRUE(listed);
    EXPECT_EQ(std::get<reply::Listing>(*listed).records.at(0).name,
        "a\xEF\xBF\xBD"
        "b");
}

// A listing whose payload is `payload` bytes: full-length names, then one to fill up.
reply::Listing listing_of_payload(size_t payload)
{
    reply::Listing listing;
    size_t left = payload - 5;
    while (left > 0) {
        size_t const name = std::min<size_t>(left - 23, 0xFFFF);
        listing.records.push_back({ listed_in_root, std::string(name, 'n') });
        left -= 23 + name;
    }
    return listing;
}

TEST(IndexProtocol, FramesUpTo16MiBPassAndLargerOnesAreRefused)
{
    MemoryStream out;
    ASSERT_TRUE(write_index_reply(out, listing_of_payload(max_frame_payload)));
    ASSERT_EQ(out.written.size(), max_frame_payload + 4);
    MemoryStream in(out.written);
    auto const read = read_index_reply(in);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, IndexdReply(listing_of_payload(max_frame_payload)));

    MemoryStream refused;
    auto const written = write_index_reply(refused, listing_of_payload(max_frame_payload + 1));
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), Error::from_kind(ErrorKind::InvalidInput, frame_too_large_text));
    EXPECT_EQ(refused.written, "");

    // The reader refuses the announced length before it reads (or allocates) the payload.
    std::string too_large = Bytes().u32(max_frame_payload + 1).str() + std::string(64, '\0');
    MemoryStream announced(too_large);
    auto const reply = read_index_reply(announced);
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().context(), frame_too_large_text);
    EXPECT_TRUE(is_protocol_error(reply.error()));
    EXPECT_EQ(announced.bytes_read(), 4u);
}

TEST(IndexProtocol, FrameReadsAndWritesEndCleanly)
{
    std::string const hello = Bytes().u32(5).u8(0).u32(1).str();
    struct {
        std::string_view name;
        std::string input;
        size_t chunk;
        bool ok;
        bool protocol_error;
    } const cases[] = {
        { "whole", hello, SIZE_MAX, true, false },
        { "a byte a read", hello, 1, true, false },
        { "empty length", Bytes().u32(0).str(), SIZE_MAX, false, true },
        { "nothing", "", SIZE_MAX, false, false },
        { "half a length", hello.substr(0, 2), SIZE_MAX, false, false },
        { "half a payload", hello.substr(0, 7), 1, false, false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryStream reply_stream(c.input, c.chunk);
        auto const reply = read_index_reply(reply_stream);
        MemoryStream request_stream(c.input, c.chunk);
        auto const request = read_index_request(request_stream);
        ASSERT_EQ(reply.has_value(), c.ok);
        ASSERT_EQ(request.has_value(), c.ok);
        if (c.ok) {
            EXPECT_EQ(*reply, IndexdReply(reply::Hello { 1 }));
            EXPECT_EQ(*request, IndexdRequest(request::Hello { 1 }));
            continue;
        }
        EXPECT_EQ(is_protocol_error(reply.error()), c.protocol_error);
        EXPECT_EQ(is_protocol_error(request.error()), c.protocol_error);
        if (c.protocol_error) {
            EXPECT_EQ(reply.error().context(), bad_reply_text);
            EXPECT_EQ(request.error().context(), bad_request_text);
        } else {
            // An early end is an I/O error: the peer went away.
            EXPECT_EQ(reply.error().win32_code(), handle_eof);
        }
    }

    MemoryStream trickle({}, 3);
    ASSERT_TRUE(write_index_frame(trickle, request::GetCursor { "C:\\" }));
    EXPECT_EQ(trickle.written, Bytes().u32(11).u8(1).units({ 'C', ':', '\\' }).str());

    MemoryStream stuck({}, 0);
    auto const written = write_index_frame(stuck, request::Hello {});
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().context(), write_zero_text);
    EXPECT_FALSE(is_protocol_error(written.error()));
}

TEST(IndexProtocol, RepliesReadAsText)
{
    Cursor const cursor { 4, -1 };
    struct {
        IndexdReply reply;
        std::string_view text;
    } const cases[] = {
        { reply::Hello { 2 }, "Hello { version: 2 }" },
        { reply::Cursor {}, "Cursor(None)" },
        { reply::Cursor { cursor }, "Cursor(Some(Cursor { journal: 4, usn: -1 }))" },
        { reply::Changes { {}, cursor }, "Changes { changes: [], cursor: Cursor { journal: 4, usn: -1 } }" },
        { reply::Changes { { { "C:\\a \"b\"", true }, { "C:\\c", false } }, cursor },
            "Changes { changes: [Change { path: \"C:\\\\a \\\"b\\\"\", moved_in: true }, Change { path: \"C:\\\\c\", "
            "moved_in: false }], cursor: Cursor { journal: 4, usn: -1 } }" },
        { reply::CaughtUp {}, "CaughtUp" },
        { reply::Lost {}, "Lost" },
        { reply::Ping {}, "Ping" },
        { reply::ListDone {}, "ListDone" },
        { reply::Listing { { { 7, "x\ty", 16, 0, 9, false } } },
            "Listing([Listed { parent: 7, name: \"x\\ty\", attributes: 16, size: 0, mtime: 9, link: false }])" },
        { reply::ListFailed { "gone\n\x01\xC3\xA9" }, "ListFailed(\"gone\\n\\u{1}\xC3\xA9\")" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(reply_text(c.reply), c.text);
    }
}

} // namespace
} // namespace vumo::indexd
