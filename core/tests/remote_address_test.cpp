#include "core/location/remote_address.h"

#include <gtest/gtest.h>

#include <string>

using namespace vumo::core;

namespace {

RemoteAddress parsed(std::string_view text, PercentDecode decode = PercentDecode::No)
{
    auto address = parse_remote_address(text, decode);
    EXPECT_TRUE(address.has_value()) << text;
    return address.value_or(RemoteAddress {});
}

} // namespace

TEST(RemoteAddress, ParsesAndWritesBackCanonically)
{
    struct Case {
        char const* text;
        RemoteKind kind;
        std::optional<std::string> user;
        std::string host;
        uint16_t port;
        std::string path;
        std::string canonical;
    } const cases[] = {
        { "SSH://Alice@Server:22/home//alice/./docs/../x/", RemoteKind::Sftp, "Alice", "server", 22, "/home/alice/x",
            "sftp://Alice@server/home/alice/x" },
        { "webdav://host:/a", RemoteKind::Dav, {}, "host", 80, "/a", "http://host/a" },
        { "http://host:+81", RemoteKind::Dav, {}, "host", 81, "/", "http://host:81" },
        { "dav://host:0080/x", RemoteKind::Dav, {}, "host", 80, "/x", "http://host/x" },
        { "WebDAVs://Files.Example.ORG/Shared", RemoteKind::Davs, {}, "files.example.org", 443, "/Shared",
            "https://files.example.org/Shared" },
        { "sftp://@host", RemoteKind::Sftp, {}, "host", 22, "/", "sftp://host" },
        { "sftp://a@b@host", RemoteKind::Sftp, "a@b", "host", 22, "/", "sftp://a@b@host" },
        { "davs://[FE80::1]:8443", RemoteKind::Davs, {}, "fe80::1", 8443, "/", "https://[fe80::1]:8443" },
        { "davs://[::1]abc", RemoteKind::Davs, {}, "::1", 443, "/", "https://[::1]" },
        { "davs://[::1]:/d", RemoteKind::Davs, {}, "::1", 443, "/d", "https://[::1]/d" },
        // Unbracketed, the last colon starts the port.
        { "sftp://fe80::1", RemoteKind::Sftp, {}, "fe80:", 1, "/", "sftp://[fe80:]:1" },
        { "mtp:\\\\Phone\\Internal storage\\DCIM", RemoteKind::Mtp, {}, "phone", 0, "/Internal storage/DCIM",
            "mtp://phone/Internal storage/DCIM" },
        { "mtp://Phone:5", RemoteKind::Mtp, {}, "phone", 5, "/", "mtp://phone:5" },
        { "sftp://host/../../etc", RemoteKind::Sftp, {}, "host", 22, "/etc", "sftp://host/etc" },
        // Percent signs stay as they are when the text is not decoded.
        { "sftp://j%40doe@host/My%20Files", RemoteKind::Sftp, "j%40doe", "host", 22, "/My%20Files",
            "sftp://j%40doe@host/My%20Files" },
        // Only ASCII letters of the host are lowered.
        { "sftp://\xC3\x84RGER/", RemoteKind::Sftp, {}, "\xC3\x84rger", 22, "/", "sftp://\xC3\x84rger" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        auto const a = parsed(c.text);
        EXPECT_EQ(a.kind, c.kind);
        EXPECT_EQ(a.user, c.user);
        EXPECT_EQ(a.host, c.host);
        EXPECT_EQ(a.port, c.port);
        EXPECT_EQ(a.path, c.path);
        auto const text = format_remote_address(a);
        EXPECT_EQ(text, c.canonical);
        // The canonical text is a fixed point: it parses back to the same address.
        EXPECT_EQ(parse_remote_address(text, PercentDecode::No), a);
        EXPECT_EQ(canonical_remote_path(c.text), c.canonical);
    }
}

TEST(RemoteAddress, RefusesWhatBreaksTheGrammar)
{
    char const* const refused[] = {
        "http://host:0/",
        "http://host:65536/",
        "http://host:99999999999999999999/",
        "http://host:-1/",
        "http://host:+/",
        "http://host:-/",
        "http://host:8o/",
        "http://host:80 /",
        "sftp://",
        "sftp:///path",
        "sftp://user@",
        "sftp://user@:22/x",
        "sftp://my host/x",
        "davs://[fe80::1",
        "davs://[]:8443",
        // Brackets or control characters inside a host could not be written back as the same host.
        "mtp://p\x01[fe8a::1]lmtp/DCIM",
        "sftp://a[b]c/x",
        "davs://[[fe80::1]/",
        "sftp://ho\x7Fst/",
        "sftp:/host",
        "sftp:\\/host",
        "sftp:/\\host",
        "ftp://host",
        "C:\\Windows",
        "C://Windows",
        "://host",
        "",
        // Not UTF-8 at all, or a lone surrogate as Windows names may hold.
        "sftp://host/\xFF",
        "sftp://host/\xED\xA0\x80",
    };
    for (auto const* text : refused) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parse_remote_address(text, PercentDecode::No).has_value());
        EXPECT_FALSE(parse_remote_address(text, PercentDecode::Yes).has_value());
        // What does not parse is carried through unchanged.
        EXPECT_EQ(canonical_remote_path(text), text);
    }
}

TEST(RemoteAddress, RecognisesSchemesWithoutAskingTheRest)
{
    struct Case {
        char const* text;
        bool remote;
    } const cases[] = {
        { "sftp://", true }, { "sftp:///path", true }, { "SFTP://Bob@Host/Docs/", true }, { "mtp:\\\\Phone", true },
        { "https://x", true }, { "sftp:/host", false }, { "sftp:\\/host", false }, { "sftp:", false },
        { "sftp:/", false }, { "ftp://host", false }, { "C:\\Windows", false }, { "c://x", false },
        { ":sftp://x", false }, { "\\\\server\\share", false },
        { "sftp://host/\xED\xA0\x80", false }, // a lone surrogate is not valid Unicode
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(is_remote_address(c.text), c.remote);
    }
    auto const split = split_remote_scheme("Https:\\\\h\\x");
    ASSERT_TRUE(split);
    EXPECT_EQ(split->kind, RemoteKind::Davs);
    EXPECT_EQ(split->rest, "h\\x");
}

TEST(RemoteAddress, DecodesTypedTextOnlyWhenItStaysUtf8)
{
    auto const a = parsed("sftp://j%40doe@host/My%20Files", PercentDecode::Yes);
    EXPECT_EQ(a.user, "j@doe");
    EXPECT_EQ(a.path, "/My Files");
    auto const text = format_remote_address(a);
    EXPECT_EQ(text, "sftp://j@doe@host/My Files");
    EXPECT_EQ(parse_remote_address(text, PercentDecode::No), a);

    // The host is never decoded, so an escape cannot smuggle a separator or a space into it.
    EXPECT_EQ(parsed("sftp://my%20host/", PercentDecode::Yes).host, "my%20host");
    // A decoded separator is a separator, and ".." still cannot climb above the root.
    EXPECT_EQ(parsed("sftp://h/a%2F..%2F..%2Fb", PercentDecode::Yes).path, "/b");

    struct Case {
        char const* in;
        char const* out;
    } const cases[] = {
        { "%41%62c", "Abc" },
        { "%e2%82%AC", "\xE2\x82\xAC" },
        { "100%", "100%" },
        { "%zz", "%zz" },
        { "%4", "%4" },
        { "a%4g", "a%4g" },
        { "%%41", "%A" },
        { "%FF", "%FF" }, // would not be UTF-8: the raw text stays, percent signs included
        { "ok%20%C3", "ok%20%C3" },
        { "%ED%A0%80", "%ED%A0%80" }, // a surrogate is not UTF-8 either
        { "", "" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(percent_decode_or_keep(c.in), c.out);
    }
    EXPECT_EQ(parsed("sftp://%FF@host/%FF", PercentDecode::Yes).user, "%FF");
    // A user name that decodes to a separator could not be written back: refused, not cut short.
    EXPECT_FALSE(parse_remote_address("sftp://a%2Fb@host/", PercentDecode::Yes).has_value());
    EXPECT_FALSE(parse_remote_address("sftp://a%5Cb@host/", PercentDecode::Yes).has_value());
    EXPECT_EQ(parsed("sftp://%FF@host/%FF", PercentDecode::Yes).path, "/%FF");
}

TEST(RemoteAddress, PathOperations)
{
    struct NormalCase {
        char const* in;
        char const* out;
    } const normal[] = {
        { "", "/" },
        { "/", "/" },
        { ".", "/" },
        { "/..", "/" },
        { "a\\b/../c", "/a/c" },
        { "docs/x", "/docs/x" },
        { "//a///b//", "/a/b" },
        { "/a/b/../../../..", "/" },
        { "/a/.../b", "/a/.../b" },
    };
    for (auto const& c : normal) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(normalize_remote_path(c.in), c.out);
    }

    auto const a = parsed("sftp://bob@host:2222/a");
    struct JoinCase {
        char const* relative;
        char const* path;
    } const joins[] = {
        { "../../b", "/b" },
        { "/c", "/a/c" },
        { "\\c\\d", "/a/c/d" },
        { "", "/a" },
        { "b/../c", "/a/c" },
    };
    for (auto const& c : joins) {
        SCOPED_TRACE(c.relative);
        auto const joined = join_remote_path(a, c.relative);
        EXPECT_EQ(joined.path, c.path);
        EXPECT_EQ(remote_origin_text(joined), "sftp://bob@host:2222");
    }

    EXPECT_EQ(remote_root(a).path, "/");
    EXPECT_EQ(format_remote_address(remote_root(a)), "sftp://bob@host:2222");
    EXPECT_EQ(remote_host_text(a), "host:2222");

    auto const ab = join_remote_path(a, "b");
    EXPECT_EQ(remote_parent(ab)->path, "/a");
    EXPECT_EQ(remote_parent(a)->path, "/");
    EXPECT_FALSE(remote_parent(remote_root(a)).has_value());
    EXPECT_EQ(remote_parent(ab)->user, "bob");
    EXPECT_EQ(remote_parent(ab)->port, 2222);
}

TEST(RemoteAddress, LookupKeys)
{
    struct Case {
        char const* in;
        char const* key;
    } const cases[] = {
        { "C:/Users/Bob/", "c:\\users\\bob" },
        { "C:\\", "c:\\" },
        { "C:\\\\", "c:\\" },
        { "c:", "c:" },
        { "\\\\?\\UNC\\Server\\Share\\", "\\\\server\\share" },
        { "\\\\?\\C:\\Temp", "c:\\temp" },
        { "\\\\?\\C:\\", "c:\\" },
        { "//Server/Share", "\\\\server\\share" },
        { "\\", "\\" },
        { "\\\\\\", "\\" },
        { "", "" },
        { "SFTP://Bob@Host/Docs/", "sftp://Bob@host/Docs" },
        { "sftp://", "sftp://" },
        { "sftp:///path", "sftp:///path" },
        { "D:\\\xC3\x84rger\\\xCE\xA6\xCE\x99\xCE\x9B\xCE\x9F\xCE\xA3",
            "d:\\\xC3\xA4rger\\\xCF\x86\xCE\xB9\xCE\xBB\xCE\xBF\xCF\x82" },
        { "C:\\\xC4\xB0", "c:\\i\xCC\x87" },
        // A lone surrogate becomes U+FFFD; a scheme-like text with one is a local path.
        { "C:\\A\xED\xA0\x80", "c:\\a\xEF\xBF\xBD" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(location_lookup_key(c.in), c.key);
    }
    EXPECT_EQ(location_lookup_key("C:\\Users\\BOB"), location_lookup_key("c:/users/bob/"));
    EXPECT_NE(location_lookup_key("sftp://host/Docs"), location_lookup_key("sftp://host/docs"));
}
