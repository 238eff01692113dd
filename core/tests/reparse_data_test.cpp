#include "core/fs/reparse_data.h"

#include "core/fs/local_paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vumo::core;

namespace {

void put16(std::vector<uint8_t>& out, size_t at, uint32_t value)
{
    out[at] = static_cast<uint8_t>(value);
    out[at + 1] = static_cast<uint8_t>(value >> 8);
}

// A reparse buffer as the system returns it: header, the tag's fields, then the print name and
// the substitute name (the order the system itself writes them in).
std::vector<uint8_t> reparse_buffer(uint32_t tag, std::u16string const& substitute, uint32_t flags = 0)
{
    std::u16string const print = u"print";
    size_t const fields = tag == reparse_tag_symlink ? 12 : 8;
    size_t const names = 2 * (print.size() + substitute.size());
    std::vector<uint8_t> out(8 + fields + names);
    put16(out, 0, tag & 0xFFFF);
    put16(out, 2, tag >> 16);
    put16(out, 4, static_cast<uint32_t>(fields + names));
    put16(out, 8, static_cast<uint32_t>(2 * print.size())); // substitute offset
    put16(out, 10, static_cast<uint32_t>(2 * substitute.size()));
    put16(out, 12, 0); // print offset
    put16(out, 14, static_cast<uint32_t>(2 * print.size()));
    if (tag == reparse_tag_symlink) {
        put16(out, 16, flags & 0xFFFF);
        put16(out, 18, flags >> 16);
    }
    size_t at = 8 + fields;
    for (char16_t c : print + substitute) {
        put16(out, at, c);
        at += 2;
    }
    return out;
}

} // namespace

TEST(ReparseData, LinkTargetsFromHandMadeBuffers)
{
    struct Case {
        char const* name;
        uint32_t tag;
        std::u16string substitute;
        uint32_t flags;
        char const* link;
        char const* target;
        bool relative;
    } const cases[] = {
        { "relative symbolic link", reparse_tag_symlink, u"..\\target", 1, "C:\\a\\b\\link", "C:\\a\\target", true },
        { "absolute symbolic link", reparse_tag_symlink, u"\\??\\C:\\data\\x", 0, "D:\\link", "C:\\data\\x", false },
        { "junction", reparse_tag_mount_point, u"\\??\\D:\\data", 0, "C:\\j", "D:\\data", false },
        { "link to a share", reparse_tag_symlink, u"\\??\\UNC\\server\\share\\x", 0, "C:\\l", "\\\\server\\share\\x",
            false },
        { "volume mount point", reparse_tag_mount_point, u"\\??\\Volume{6a2b}\\", 0, "C:\\mnt", "\\\\?\\Volume{6a2b}\\",
            false },
        { "name beyond the first plane", reparse_tag_symlink, u"\\??\\C:\\\U0001F600", 0, "C:\\l",
            "C:\\\xF0\x9F\x98\x80", false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const buffer = reparse_buffer(c.tag, c.substitute, c.flags);
        auto const data = parse_link_reparse_data(buffer);
        ASSERT_TRUE(data) << data.error().to_string();
        EXPECT_EQ(data->tag, c.tag);
        EXPECT_EQ(data->relative, c.relative);
        EXPECT_EQ(link_target(data->substitute, c.link), c.target);
    }

    // A lone surrogate in a stored name stays exact.
    auto const lone
        = parse_link_reparse_data(reparse_buffer(reparse_tag_symlink, std::u16string(u"x") + char16_t(0xDC00)));
    ASSERT_TRUE(lone);
    EXPECT_EQ(lone->substitute, "x\xED\xB0\x80");
}

TEST(ReparseData, UntrustedBuffersAreChecked)
{
    auto const good = reparse_buffer(reparse_tag_mount_point, u"\\??\\D:\\data");
    auto const other = parse_link_reparse_data(reparse_buffer(0x8000001B, u"x"));
    ASSERT_FALSE(other);
    EXPECT_EQ(other.error().kind(), IoErrorKind::Uncategorized);
    EXPECT_EQ(other.error().to_string(), "Unsupported reparse point type");

    // Every shorter cut of a good buffer is refused, never read past.
    for (size_t length = 0; length < good.size(); ++length) {
        SCOPED_TRACE(length);
        std::vector<uint8_t> const cut(good.begin(), good.begin() + static_cast<ptrdiff_t>(length));
        auto const result = parse_link_reparse_data(cut);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().kind(), IoErrorKind::InvalidInput);
    }

    struct Case {
        char const* name;
        size_t at;
        uint32_t value;
    } const cases[] = {
        { "substitute offset past the end", 8, 0xFFF0 },
        { "substitute length past the end", 10, 0xFFF0 },
        { "odd substitute length", 10, 3 },
        { "declared data length shorter than the names", 4, 10 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto bad = good;
        put16(bad, c.at, c.value);
        auto const result = parse_link_reparse_data(bad);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().kind(), IoErrorKind::InvalidInput);
    }
}
