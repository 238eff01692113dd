#include "core/fs/location_error.h"

#include "core/catalogue/catalogue.h"

#include <fmt/format.h>

#include <memory>
#include <optional>
#include <string_view>

namespace vumo::core {

namespace {

struct KeyAndKind {
    std::string_view key;
    LocationErrorKind kind;
};

// The Windows codes that say more than their standard kind: network failures, with what the
// pane may offer for them. ERROR_ACCESS_DENIED is only here for network shares.
std::optional<KeyAndKind> network_key(uint32_t code, bool network)
{
    using enum LocationErrorKind;
    switch (code) {
    case 5: // ERROR_ACCESS_DENIED
        if (network)
            return KeyAndKind { "io.net_denied", NeedsLogin };
        return std::nullopt;
    case 53: // ERROR_BAD_NETPATH
        return KeyAndKind { "io.net_not_found", Offline };
    case 59: // ERROR_UNEXP_NET_ERR
    case 64: // ERROR_NETNAME_DELETED
    case 121: // ERROR_SEM_TIMEOUT
    case 1203: // ERROR_NO_NET_OR_BAD_PATH
    case 1222: // ERROR_NO_NETWORK
    case 1231: // ERROR_NETWORK_UNREACHABLE
    case 1232: // ERROR_HOST_UNREACHABLE
    case 1722: // RPC_S_SERVER_UNAVAILABLE
    case 1726: // RPC_S_CALL_FAILED
        return KeyAndKind { "io.net_offline", Offline };
    case 67: // ERROR_BAD_NET_NAME
        return KeyAndKind { "io.net_no_share", Other };
    case 1219: // ERROR_SESSION_CREDENTIAL_CONFLICT
        return KeyAndKind { "io.net_other_account", Other };
    case 86: // ERROR_INVALID_PASSWORD
    case 1244: // ERROR_NOT_AUTHENTICATED
    case 1326: // ERROR_LOGON_FAILURE
        return KeyAndKind { "io.net_login", NeedsLogin };
    case 1327: // ERROR_ACCOUNT_RESTRICTION
    case 1330: // ERROR_PASSWORD_EXPIRED
    case 1331: // ERROR_ACCOUNT_DISABLED
    case 1909: // ERROR_ACCOUNT_LOCKED_OUT
        return KeyAndKind { "io.net_account", NeedsLogin };
    default:
        return std::nullopt;
    }
}

std::string_view kind_name(LocationErrorKind kind)
{
    switch (kind) {
    case LocationErrorKind::Other:
        return "Other";
    case LocationErrorKind::Offline:
        return "Offline";
    case LocationErrorKind::NeedsLogin:
        return "NeedsLogin";
    }
    return "?";
}

} // namespace

std::string LocationError::debug_string() const
{
    return fmt::format("LocationError {{ message: {:?}, kind: {} }}", message, kind_name(kind));
}

IoError to_io_error(LocationError error)
{
    auto message = error.message;
    return IoError::carrying(std::make_shared<LocationError const>(std::move(error)), std::move(message));
}

LocationError io_error_key(IoError const& error, bool network)
{
    if (auto const* carried = error.location_error())
        return *carried;
    if (auto const code = error.win32_code()) {
        if (auto const known = network_key(*code, network))
            return { core_text(known->key), known->kind };
    }
    switch (error.kind()) {
    case IoErrorKind::NotFound:
        return { core_text("io.not_found"), LocationErrorKind::Other };
    case IoErrorKind::PermissionDenied:
        return { core_text("io.denied"), LocationErrorKind::Other };
    case IoErrorKind::NotADirectory:
        return { core_text("io.not_dir"), LocationErrorKind::Other };
    default:
        return { error.to_string(), LocationErrorKind::Other };
    }
}

} // namespace vumo::core
