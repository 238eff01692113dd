#pragma once

// The parts of an http or https URL that a request needs.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vumo {

struct HttpUrl {
    std::string path; // with the query; always begins with "/"
    std::string host; // without brackets for an IPv6 literal
    uint16_t port = 0;
    bool secure = false;

    friend bool operator==(HttpUrl const&, HttpUrl const&) = default;
};

// Only texts that begin with the lower-case "http://" or "https://" parse. The fragment is
// dropped, user information before the last "@" of the authority is dropped, and the port
// defaults to 443 or 80; a port that is empty, not decimal or above 65535 fails the parse.
std::optional<HttpUrl> parse_http_url(std::string_view url);

} // namespace vumo
