#include "core/location/remote_address.h"

#include "core/internal/wtf8.h"
#include "core/model/lower_case.h"
#include "platform/utf.h"

#include <algorithm>
#include <vector>

namespace vumo::core {

namespace {

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string ascii_lowered(std::string_view text)
{
    std::string out(text);
    std::ranges::transform(out, out.begin(), ascii_lower);
    return out;
}

bool is_separator(char c) { return c == '/' || c == '\\'; }

// An unsigned 16-bit decimal number with an optional "+"; 0 is no port and is refused.
std::optional<uint16_t> parse_port(std::string_view text)
{
    if (text.starts_with('+'))
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    uint32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<uint32_t>(c - '0');
        if (value > 65535)
            return std::nullopt;
    }
    if (value == 0)
        return std::nullopt;
    return static_cast<uint16_t>(value);
}

// The local half of the lookup key: a verbatim prefix removed from already lower-cased text with
// "\" as its only separator.
std::string_view without_verbatim_prefix(std::string_view text, std::string& storage)
{
    if (text.starts_with("\\\\?\\unc\\")) {
        storage = "\\\\";
        storage += text.substr(8);
        return storage;
    }
    if (text.starts_with("\\\\?\\"))
        return text.substr(4);
    return text;
}

bool is_drive_root(std::string_view text)
{
    return text.size() == 3 && ((text[0] >= 'a' && text[0] <= 'z') || (text[0] >= 'A' && text[0] <= 'Z'))
        && text[1] == ':' && text[2] == '\\';
}

} // namespace

std::string_view scheme_name(RemoteKind kind)
{
    switch (kind) {
    case RemoteKind::Sftp:
        return "sftp";
    case RemoteKind::Dav:
        return "http";
    case RemoteKind::Davs:
        return "https";
    case RemoteKind::Mtp:
        return "mtp";
    }
    return "sftp";
}

uint16_t default_port(RemoteKind kind)
{
    switch (kind) {
    case RemoteKind::Sftp:
        return 22;
    case RemoteKind::Dav:
        return 80;
    case RemoteKind::Davs:
        return 443;
    case RemoteKind::Mtp:
        return 0;
    }
    return 0;
}

std::optional<RemoteScheme> split_remote_scheme(std::string_view text)
{
    static constexpr struct {
        std::string_view word;
        RemoteKind kind;
    } words[] = {
        { "ssh", RemoteKind::Sftp },
        { "sftp", RemoteKind::Sftp },
        { "dav", RemoteKind::Dav },
        { "http", RemoteKind::Dav },
        { "webdav", RemoteKind::Dav },
        { "davs", RemoteKind::Davs },
        { "https", RemoteKind::Davs },
        { "webdavs", RemoteKind::Davs },
        { "mtp", RemoteKind::Mtp },
    };
    auto const colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return std::nullopt;
    auto const scheme = ascii_lowered(text.substr(0, colon));
    auto const rest = text.substr(colon + 1);
    if (!rest.starts_with("//") && !rest.starts_with("\\\\"))
        return std::nullopt;
    for (auto const& w : words) {
        if (w.word == scheme)
            return RemoteScheme { w.kind, rest.substr(2) };
    }
    return std::nullopt;
}

std::optional<RemoteAddress> parse_remote_address(std::string_view text, PercentDecode decode)
{
    if (!is_valid_utf8(text))
        return std::nullopt;
    auto const scheme = split_remote_scheme(text);
    if (!scheme)
        return std::nullopt;
    std::string_view const rest = scheme->rest;

    auto const separator = rest.find_first_of("/\\");
    std::string_view const authority = rest.substr(0, separator);
    std::string_view const path = separator == std::string_view::npos ? std::string_view() : rest.substr(separator);

    RemoteAddress address;
    address.kind = scheme->kind;

    std::string_view host_part = authority;
    if (auto const at = authority.rfind('@'); at != std::string_view::npos) {
        std::string user(authority.substr(0, at));
        if (decode == PercentDecode::Yes) {
            user = percent_decode_or_keep(user);
            // A user name is written back as it is: one holding a separator once decoded would
            // end the address there.
            if (user.find_first_of("/\\") != std::string::npos)
                return std::nullopt;
        }
        if (!user.empty())
            address.user = std::move(user);
        host_part = authority.substr(at + 1);
    }

    std::string_view host;
    std::string_view port_text;
    if (host_part.starts_with('[')) {
        auto const close = host_part.find(']');
        if (close == std::string_view::npos)
            return std::nullopt;
        host = host_part.substr(1, close - 1);
        // Anything after the "]" but a ":" and a port is ignored, as lenient URL readers do.
        if (host_part.substr(close + 1).starts_with(':'))
            port_text = host_part.substr(close + 2);
    } else if (auto const colon = host_part.rfind(':'); colon != std::string_view::npos) {
        host = host_part.substr(0, colon);
        port_text = host_part.substr(colon + 1);
    } else {
        host = host_part;
    }

    // A bracket or a control character inside the host could not be written back and read as the
    // same host; neither belongs in a host name or an address literal.
    if (host.empty() || host.find_first_of(" /\\@[]") != std::string_view::npos
        || std::ranges::any_of(host, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
        return std::nullopt;

    if (port_text.empty()) {
        address.port = default_port(address.kind);
    } else {
        auto const port = parse_port(port_text);
        if (!port)
            return std::nullopt;
        address.port = *port;
    }

    address.path = decode == PercentDecode::Yes ? normalize_remote_path(percent_decode_or_keep(path))
                                                : normalize_remote_path(path);
    address.host = ascii_lowered(host);
    return address;
}

std::string percent_decode_or_keep(std::string_view text)
{
    if (text.find('%') == std::string_view::npos)
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hex_digit_value(text[i + 1]) >= 0
            && hex_digit_value(text[i + 2]) >= 0) {
            out += static_cast<char>(hex_digit_value(text[i + 1]) * 16 + hex_digit_value(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    if (!is_valid_utf8(out))
        return std::string(text);
    return out;
}

std::string normalize_remote_path(std::string_view text)
{
    std::vector<std::string_view> segments;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = start;
        while (end < text.size() && !is_separator(text[end]))
            ++end;
        auto const element = text.substr(start, end - start);
        if (element == "..") {
            if (!segments.empty())
                segments.pop_back();
        } else if (!element.empty() && element != ".") {
            segments.push_back(element);
        }
        start = end + 1;
    }
    if (segments.empty())
        return "/";
    std::string out;
    out.reserve(text.size() + 1);
    for (auto const segment : segments) {
        out += '/';
        out += segment;
    }
    return out;
}

std::string remote_host_text(RemoteAddress const& address)
{
    std::string out;
    if (address.host.find(':') != std::string::npos) {
        out += '[';
        out += address.host;
        out += ']';
    } else {
        out += address.host;
    }
    if (address.port != default_port(address.kind)) {
        out += ':';
        out += std::to_string(address.port);
    }
    return out;
}

std::string remote_origin_text(RemoteAddress const& address)
{
    std::string out(scheme_name(address.kind));
    out += "://";
    if (address.user) {
        out += *address.user;
        out += '@';
    }
    out += remote_host_text(address);
    return out;
}

std::string format_remote_address(RemoteAddress const& address)
{
    std::string out = remote_origin_text(address);
    if (address.path != "/")
        out += address.path;
    return out;
}

RemoteAddress remote_root(RemoteAddress const& address)
{
    RemoteAddress root = address;
    root.path = "/";
    return root;
}

RemoteAddress join_remote_path(RemoteAddress const& address, std::string_view relative)
{
    RemoteAddress joined = address;
    std::string combined = address.path;
    combined += '/';
    combined += relative;
    joined.path = normalize_remote_path(combined);
    return joined;
}

std::optional<RemoteAddress> remote_parent(RemoteAddress const& address)
{
    if (address.path == "/")
        return std::nullopt;
    RemoteAddress parent = address;
    auto const slash = address.path.rfind('/');
    if (slash == std::string::npos || slash == 0)
        parent.path = "/";
    else
        parent.path = address.path.substr(0, slash);
    return parent;
}

bool is_remote_address(std::string_view path) { return is_valid_utf8(path) && split_remote_scheme(path).has_value(); }

std::string canonical_remote_path(std::string_view path)
{
    if (auto const address = parse_remote_address(path, PercentDecode::No))
        return format_remote_address(*address);
    return std::string(path);
}

std::string location_lookup_key(std::string_view path)
{
    if (is_remote_address(path))
        return canonical_remote_path(path);

    std::string text = internal::lossy_text(path);
    std::ranges::replace(text, '/', '\\');
    std::string const lowered = to_lower(text);
    std::string storage;
    std::string_view key = without_verbatim_prefix(lowered, storage);
    while (key.size() > 1 && key.ends_with('\\') && !is_drive_root(key))
        key.remove_suffix(1);
    return std::string(key);
}

} // namespace vumo::core
