#pragma once

// The automation client's side of the command line: which request `vumo.exe --api ...` sends, and
// what exit code its reply gives. Pure logic; any thread.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vumo::app {

// A request piped in on the standard input: UTF-8 (a leading byte-order mark dropped), or UTF-16
// of either byte order after its byte-order mark (an odd last byte dropped). Whatever is not valid
// becomes U+FFFD.
std::string decode_request_bytes(std::string_view bytes);

// The request of `--api ARGUMENT` (`argument` none when nothing follows), trimmed of white space.
// The argument "-" reads the request from the standard input (`read_input`, asked only then). A
// command prompt strips the double quotes inside a JSON object typed as it is, so an argument that
// is not JSON is looked for in the raw command line (none when it is not valid UTF-16), right
// after the word --api, with an extra pair of quotes around an object taken off; the argument is
// sent when that fails too.
std::string api_request(std::optional<std::string> const& argument, std::function<std::string()> const& read_input,
    std::optional<std::string> const& raw_command_line);

// 1 when the reply is not JSON or is an object with an "error" member; else 0.
int api_reply_exit_code(std::string_view reply);

} // namespace vumo::app
