#pragma once

// Remote locations: SFTP servers, WebDAV servers over HTTP or HTTPS, and portable devices. An
// address is recognised by its scheme, parsed into a RemoteAddress and always written back in one
// canonical form, so that two spellings of one place compare equal once written back.
//
// Everything here is pure: text in, new values out; any thread may call it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vumo::core {

enum class RemoteKind : uint8_t {
    Sftp,
    Dav, // WebDAV over plain HTTP
    Davs, // WebDAV over TLS
    Mtp, // a portable device
};

// The scheme the canonical text is written with: "sftp", "http", "https", "mtp".
std::string_view scheme_name(RemoteKind kind);
// 22, 80, 443; 0 for a portable device, which has no port.
uint16_t default_port(RemoteKind kind);

struct RemoteAddress {
    RemoteKind kind = RemoteKind::Sftp;
    // Absent when the address names no user; never present and empty.
    std::optional<std::string> user;
    // Never empty; ASCII letters in lower case; an IPv6 literal without its brackets.
    std::string host;
    // The kind's default port when the text gave none.
    uint16_t port = 0;
    // Begins with "/", single "/" between segments, no empty, "." or ".." segment, no trailing
    // "/" except the root "/" itself.
    std::string path = "/";

    friend bool operator==(RemoteAddress const&, RemoteAddress const&) = default;
};

struct RemoteScheme {
    RemoteKind kind;
    std::string_view rest; // the text after "scheme://" (or "scheme:\\"), possibly empty
};

// The scheme of a text, when it begins like a remote address. A drive such as "C:" never does.
std::optional<RemoteScheme> split_remote_scheme(std::string_view text);

// Whether escapes such as "%20" are decoded: only in text the user typed; addresses the program
// stored or produced itself are taken literally.
enum class PercentDecode : bool {
    No,
    Yes,
};

// The whole address, or none when it is not a remote address or breaks the grammar: no host, a
// host with a space, an unclosed "[", a port that is 0, above 65535 or not a number. Text that is
// not well-formed UTF-8 is refused too.
std::optional<RemoteAddress> parse_remote_address(std::string_view text, PercentDecode decode);

// The canonical text: sftp://alice@server/home/alice, https://[fe80::1]:8443. The port appears
// only when it is not the kind's default, the path not at all when it is the root, and the user
// exactly as stored (not percent-encoded).
std::string format_remote_address(RemoteAddress const& address);
// The canonical text without the path: scheme, user, host and port.
std::string remote_origin_text(RemoteAddress const& address);
// The host (bracketed when it holds ":") and any port that is not the default.
std::string remote_host_text(RemoteAddress const& address);

RemoteAddress remote_root(RemoteAddress const& address);
// A path below or beside the address: the relative text is taken below the address's path even
// when it begins with a separator, and ".." in it climbs, never above the root.
RemoteAddress join_remote_path(RemoteAddress const& address, std::string_view relative);
// None at the root.
std::optional<RemoteAddress> remote_parent(RemoteAddress const& address);

// Whether a path (WTF-8, as Windows paths are held) begins like a remote address; whether the
// rest would parse is not asked, so "sftp://" counts.
bool is_remote_address(std::string_view path);
// The canonical text when the path parses as a remote address (taken literally), else the path.
std::string canonical_remote_path(std::string_view path);

// The key under which any location, local or remote, is compared and remembered: two locations
// are the same place exactly when their keys are equal. Remote addresses give their canonical
// text (case kept apart from scheme and host); local paths are lower-cased, use "\" only, lose a
// verbatim prefix and trailing separators (but a drive root keeps its "\").
std::string location_lookup_key(std::string_view path);

// Every "%" and two hexadecimal digits becomes that byte; any other "%" stays. When the result is
// not well-formed UTF-8 the text is returned as it came.
std::string percent_decode_or_keep(std::string_view text);
// The path in normal form (see RemoteAddress::path); "/" and "\" both separate, "." vanishes and
// ".." removes the segment before it. Relative text becomes absolute.
std::string normalize_remote_path(std::string_view text);

} // namespace vumo::core
