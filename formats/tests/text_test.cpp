#include "formats/text.h"

#include "core/fs/memory_reader.h"
#include "formats/text_lines.h"

#include <gtest/gtest.h>

#include <string>

namespace vumo::formats {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

// The legacy decoder of the tests: Latin-1, marked so that its use shows.
std::string latin1(std::span<uint8_t const> bytes)
{
    std::string out = "[legacy]";
    for (uint8_t b : bytes) {
        if (b < 0x80) {
            out.push_back(static_cast<char>(b));
        } else {
            out.push_back(static_cast<char>(0xC0 | (b >> 6)));
            out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
        }
    }
    return out;
}

TEST(TextDecoding, EncodingsOfFileHeads)
{
    struct {
        Bytes head;
        std::optional<DecodedText> decoded;
    } const cases[] = {
        { {}, DecodedText { "", TextEncoding::Utf8 } },
        { { 0x00 }, std::nullopt },
        { { 0x41 }, DecodedText { "A", TextEncoding::Utf8 } },
        { { 0xFF, 0xFE }, DecodedText { "", TextEncoding::Utf16Le } },
        { { 0xFE, 0xFF }, DecodedText { "", TextEncoding::Utf16Be } },
        { { 0x68, 0, 0x65, 0, 0x6C, 0, 0x6C, 0 }, DecodedText { "hell", TextEncoding::Utf16Le } },
        { { 0x68, 0, 0x65, 0, 0x6C, 0, 0x6C }, std::nullopt },
        { { 0, 0x68, 0, 0x65, 0, 0x6C, 0, 0x6C }, DecodedText { "hell", TextEncoding::Utf16Be } },
        { bytes_of(std::string("plain text with one\0zero byte here", 34)), std::nullopt },
        { bytes_of(std::string("\xEF\xBB\xBFwith\0zero", 12)),
            DecodedText { std::string("with\0zero", 9), TextEncoding::Utf8 } },
        { { 0xE9, 0x41, 0x42 },
            DecodedText { "[legacy]\xC3\xA9"
                          "AB",
                TextEncoding::Legacy } },
        // Cut inside a three-byte character: the character goes, without U+FFFD.
        { { 'a', 'b', 0xE2, 0x82 }, DecodedText { "ab", TextEncoding::Utf8 } },
        { { 0x63, 0x61, 0x66, 0xE9 }, DecodedText { "caf", TextEncoding::Utf8 } },
        { { 0x63, 0x61, 0x66, 0xE9, 0x21 }, DecodedText { "[legacy]caf\xC3\xA9!", TextEncoding::Legacy } },
        // With a mark, a malformed sequence inside becomes U+FFFD.
        { { 0xEF, 0xBB, 0xBF, 'a', 0xFF, 'b' },
            DecodedText { "a\xEF\xBF\xBD"
                          "b",
                TextEncoding::Utf8 } },
        // UTF-16 with a lone surrogate and an odd last byte.
        { { 0xFF, 0xFE, 0x41, 0, 0x00, 0xD8, 0x42, 0, 0x43 },
            DecodedText { "A\xEF\xBF\xBD"
                          "B",
                TextEncoding::Utf16Le } },
        { { 0xFE, 0xFF, 0xD8, 0x3D, 0xDE, 0x00 }, DecodedText { "\xF0\x9F\x98\x80", TextEncoding::Utf16Be } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.head));
        EXPECT_EQ(decode_text_bytes(c.head, latin1), c.decoded);
    }
}

TEST(TextDecoding, Lines)
{
    std::string const seventy(70'000, 'x');
    std::string const exact(65'536, 'y');
    struct {
        std::string bytes;
        TextEncoding encoding;
        std::string text;
    } const cases[] = {
        { "abc\r\n", TextEncoding::Utf8, "abc" },
        { "abc\r", TextEncoding::Utf8, "abc" },
        { "\n", TextEncoding::Utf8, "" },
        { "abc\xC2\x85", TextEncoding::Utf8, "abc" },
        { "abc\xE2\x80\xA9", TextEncoding::Utf8, "abc" },
        { "abc\xC2\x85", TextEncoding::Legacy, "[legacy]abc\xC3\x82\xC2\x85" },
        { seventy + "\n", TextEncoding::Utf8, std::string(65'536, 'x') + "\u2026" },
        { exact + "\n", TextEncoding::Utf8, exact },
        { std::string("a\0b\0\r\0\n\0", 8), TextEncoding::Utf16Le, "ab" },
        { std::string("\0a\0b\x20\x28", 6), TextEncoding::Utf16Be, "ab" },
        { std::string("a\0\n\0x", 5), TextEncoding::Utf16Le, "a" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.bytes.substr(0, 20));
        EXPECT_EQ(decode_line(bytes_of(c.bytes), c.encoding, latin1), c.text);
    }
}

std::optional<LineIndex> index_of(Bytes bytes, TextEncoding encoding = TextEncoding::Utf8)
{
    core::MemoryReader reader(bytes);
    std::atomic<bool> cancel { false };
    uint32_t const start = byte_order_mark_length(bytes);
    auto index = build_line_index(reader, start, encoding, cancel);
    EXPECT_TRUE(index);
    return index ? *index : std::nullopt;
}

TEST(LineIndex, LineStartsAndEnds)
{
    struct {
        std::string bytes;
        TextEncoding encoding;
        std::vector<uint32_t> starts;
        uint32_t end;
    } const cases[] = {
        { "a\nb\n", TextEncoding::Utf8, { 0, 2, 4 }, 4 },
        { "a\r\nb", TextEncoding::Utf8, { 0, 3 }, 4 },
        { "a\rb", TextEncoding::Utf8, { 0, 2 }, 3 },
        { "a\r", TextEncoding::Utf8, { 0, 2 }, 2 },
        { "a\x0B"
          "b\x0C"
          "c",
            TextEncoding::Utf8, { 0, 2, 4 }, 5 },
        { "a\xC2\x85"
          "b\xE2\x80\xA8"
          "c",
            TextEncoding::Utf8, { 0, 3, 7 }, 8 },
        { "a\xC2\x85"
          "b",
            TextEncoding::Legacy, { 0 }, 4 },
        { "\xEF\xBB\xBF"
          "a\nb",
            TextEncoding::Utf8, { 3, 5 }, 6 },
        { std::string("\xFF\xFE"
                      "a\0b\0c\0d\0\n\0e\0",
              14),
            TextEncoding::Utf16Le, { 2, 12 }, 14 },
        { std::string("\xFE\xFF\0a\x20\x29\0b", 8), TextEncoding::Utf16Be, { 2, 6 }, 8 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.bytes);
        auto const index = index_of(bytes_of(c.bytes), c.encoding);
        ASSERT_TRUE(index);
        EXPECT_EQ(index->line_starts, c.starts);
        EXPECT_EQ(index->end, c.end);
    }
}

TEST(LineIndex, BreaksAcrossReadsAndLimits)
{
    // A UTF-16 CR ending one 1 MiB read and its LF beginning the next are one break; a unit split
    // across two reads pairs up.
    Bytes crossing(1'048'576 - 2, 'x');
    crossing.insert(crossing.end(), { 0x0D, 0x00, 0x0A, 0x00, 'y', 0x00 });
    for (size_t i = 0; i + 1 < crossing.size() - 6; i += 2)
        crossing[i + 1] = 0;
    auto index = index_of(crossing, TextEncoding::Utf16Le);
    ASSERT_TRUE(index);
    EXPECT_EQ(index->line_starts, (std::vector<uint32_t> { 0, 1'048'578 }));
    Bytes odd(1'048'575, 0x41);
    odd.insert(odd.end(), { 0x00, 0x00, 0x0A });
    index = index_of(odd, TextEncoding::Utf16Be);
    ASSERT_TRUE(index);
    EXPECT_EQ(index->line_starts.size(), 2u);
    EXPECT_EQ(index->line_starts[1], 1'048'578u);

    // 4,000,001 short lines: the index keeps 4,000,000 and ends at the one left out.
    Bytes many;
    many.reserve(8'000'004);
    for (int i = 0; i < 4'000'001; ++i)
        many.insert(many.end(), { 'x', '\n' });
    index = index_of(many);
    ASSERT_TRUE(index);
    EXPECT_EQ(index->line_count(), 4'000'000u);
    EXPECT_EQ(index->end, 8'000'000u);

    core::MemoryReader reader(bytes_of("a\nb\n"));
    std::atomic<bool> cancel { true };
    auto cancelled = build_line_index(reader, 0, TextEncoding::Utf8, cancel);
    ASSERT_TRUE(cancelled);
    EXPECT_FALSE(*cancelled);
    reader.fail_reads = true;
    cancel = false;
    EXPECT_FALSE(build_line_index(reader, 0, TextEncoding::Utf8, cancel));
}

TEST(LineIndex, ReadingRangesOfLines)
{
    Bytes const bytes = bytes_of("one\ntwo\r\nthree\n\nlast");
    auto const index = index_of(bytes);
    ASSERT_TRUE(index);
    core::MemoryReader reader(bytes);
    EXPECT_EQ(
        *read_lines(reader, *index, 0, 99, latin1), (std::vector<std::string> { "one", "two", "three", "", "last" }));
    EXPECT_EQ(*read_lines(reader, *index, 1, 3, latin1), (std::vector<std::string> { "two", "three" }));
    EXPECT_TRUE(read_lines(reader, *index, 5, 9, latin1)->empty());

    // A span over 1 MiB reads each line by itself, none larger than 65,540 bytes.
    Bytes big;
    for (int i = 0; i < 3; ++i) {
        big.insert(big.end(), 700'000, static_cast<uint8_t>('a' + i));
        big.push_back('\n');
    }
    auto const big_index = index_of(big);
    core::MemoryReader big_reader(big);
    auto const lines = read_lines(big_reader, *big_index, 0, 3, latin1);
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->size(), 3u);
    EXPECT_EQ((*lines)[2], std::string(65'536, 'c') + "\u2026");
    EXPECT_LE(big_reader.reads, 3 * 2);
}

} // namespace
} // namespace vumo::formats
