#pragma once

// What the listing service asks of the network: the UNC form of a path, whether a server is up,
// reconnecting a remembered network drive, and the shares of a server. The Windows implementation
// lives with the network drives; services hold it shared and call it from their own threads.

#include "platform/error.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vumo {

enum class ServerStatus : uint8_t {
    Up,
    NoSuchHost,
    Down,
};

struct NetworkShare {
    std::string name;
    // The share type as the system gives it: 0 is a plain disk share; printer, device and IPC
    // shares and the special administrative shares carry other values.
    uint32_t type = 0;
};

class NetworkAccess {
public:
    virtual ~NetworkAccess() = default;

    // The path itself when it is UNC already (\\server\..., \\?\UNC\...); the mapped drive's
    // remote name and the rest of the path for a path on a network drive; none otherwise.
    virtual std::optional<std::string> to_unc_path(std::string_view path) const = 0;
    // None when nothing is known in time.
    virtual std::optional<ServerStatus> probe_server(std::string_view server) const = 0;
    // Reconnects a remembered but disconnected network drive; success also when there is
    // nothing to restore.
    virtual Result<void> restore_connection(std::string_view path) const = 0;
    virtual Result<std::vector<NetworkShare>> list_shares(std::string_view server) const = 0;
};

} // namespace vumo
