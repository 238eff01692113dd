#pragma once

// Why a location could not be shown: one translated sentence for the pane, and whether a retry
// later or a sign-in might help. The listing service turns every failure to open a folder into
// one; archive and remote readers make their own and send them inside an IoError.

#include "core/fs/io_error.h"

#include <fmt/core.h>

#include <cstdint>
#include <string>

namespace vumo::core {

enum class LocationErrorKind : uint8_t {
    // Nothing to retry or sign in to.
    Other = 0,
    // The network, the server or the path cannot be reached now; a retry later may work.
    Offline = 1,
    // The server wants credentials, or other ones.
    NeedsLogin = 2,
};

struct LocationError {
    // Ready to show: already in the user's language.
    std::string message;
    LocationErrorKind kind = LocationErrorKind::Other;

    std::string const& to_string() const { return message; }
    // For logs: LocationError { message: "...", kind: Offline }
    std::string debug_string() const;

    friend bool operator==(LocationError const&, LocationError const&) = default;
};

// The error inside an I/O error, so that it passes file-system callers untouched.
IoError to_io_error(LocationError error);

// The sentence and the kind for a failed folder or file access, in the current language.
// `network` says the access concerned a network share (a UNC path or a mapped network drive),
// where access denied means signing in with another account may help. An error that carries a
// location error gives it back unchanged.
LocationError io_error_key(IoError const& error, bool network);

} // namespace vumo::core

template<> struct fmt::formatter<vumo::core::LocationError> : fmt::formatter<std::string_view> {
    auto format(vumo::core::LocationError const& e, fmt::format_context& context) const
    {
        return fmt::formatter<std::string_view>::format(e.message, context);
    }
};
