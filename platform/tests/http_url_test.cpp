#include "platform/windows/http_url.h"

#include <gtest/gtest.h>

using namespace vumo;

TEST(ParseHttpUrl, TakesTheUrlApart)
{
    struct {
        char const* url;
        std::optional<HttpUrl> parsed;
    } const cases[] = {
        { "https://example.com", HttpUrl { "/", "example.com", 443, true } },
        { "http://example.com/a/b?x=1#frag", HttpUrl { "/a/b?x=1", "example.com", 80, false } },
        { "https://example.com?q", HttpUrl { "/?q", "example.com", 443, true } },
        { "https://user:pw@x@host:8443/p", HttpUrl { "/p", "host", 8443, true } },
        { "https://[::1]:+99/p", HttpUrl { "/p", "::1", 99, true } },
        { "https://[fe80::1]", HttpUrl { "/", "fe80::1", 443, true } },
        { "https://host:65535", HttpUrl { "/", "host", 65535, true } },
        { "https://host:65536", std::nullopt },
        { "https://host:", std::nullopt },
        { "https://host:8x", std::nullopt },
        { "https://[::1", std::nullopt },
        { "https://", std::nullopt },
        { "https:///path", std::nullopt },
        { "HTTPS://host", std::nullopt },
        { "https:/host", std::nullopt },
        { "ftp://host", std::nullopt },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(parse_http_url(c.url), c.parsed);
    }
}
