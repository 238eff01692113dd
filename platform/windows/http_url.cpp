#include "platform/windows/http_url.h"

namespace vumo {

std::optional<HttpUrl> parse_http_url(std::string_view url)
{
    HttpUrl parsed;
    if (url.starts_with("https://")) {
        parsed.secure = true;
        parsed.port = 443;
        url.remove_prefix(8);
    } else if (url.starts_with("http://")) {
        parsed.port = 80;
        url.remove_prefix(7);
    } else {
        return std::nullopt;
    }
    url = url.substr(0, url.find('#'));
    auto const authority_end = url.find_first_of("/?");
    auto authority = url.substr(0, authority_end);
    auto const path = authority_end == std::string_view::npos ? std::string_view() : url.substr(authority_end);
    if (auto const at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);

    std::string_view port;
    bool has_port = false;
    if (authority.starts_with('[')) {
        auto const close = authority.find(']');
        if (close == std::string_view::npos)
            return std::nullopt;
        parsed.host = authority.substr(1, close - 1);
        auto const rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (rest[0] != ':')
                return std::nullopt;
            port = rest.substr(1);
            has_port = true;
        }
    } else {
        auto const colon = authority.find(':');
        parsed.host = authority.substr(0, colon);
        if (colon != std::string_view::npos) {
            port = authority.substr(colon + 1);
            has_port = true;
        }
    }
    // A request needs somewhere to go.
    if (parsed.host.empty())
        return std::nullopt;
    if (has_port) {
        if (port.starts_with('+'))
            port.remove_prefix(1);
        if (port.empty())
            return std::nullopt;
        uint32_t value = 0;
        for (char c : port) {
            if (c < '0' || c > '9')
                return std::nullopt;
            value = value * 10 + static_cast<uint32_t>(c - '0');
            if (value > 65535)
                return std::nullopt;
        }
        parsed.port = static_cast<uint16_t>(value);
    }
    if (path.empty())
        parsed.path = "/";
    else if (!path.starts_with('/'))
        parsed.path = "/" + std::string(path);
    else
        parsed.path = path;
    return parsed;
}

} // namespace vumo
