#pragma once

// Whether a file server answers at all, asked before the program waits on a network path: the
// host name is resolved, then TCP connections to its file-sharing ports (445, then 139) are
// tried on up to four of its addresses at once. The wait is bounded to about 4.7 seconds
// whatever the network does. Nothing is cached: every call asks the network again.

#include "platform/error.h"
#include "platform/network_access.h"
#include "platform/windows/net.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vumo::core {

// The system calls a probe makes; tests give their own.
struct ProbeSystem {
    std::function<Result<std::vector<IpAddress>>(std::string const& host)> resolve;
    std::function<bool(SocketAddress const&, std::chrono::milliseconds timeout)> connect;

    // resolve_host and try_tcp_connect.
    static ProbeSystem windows();
};

struct ProbeSettings {
    std::chrono::milliseconds resolve_deadline { 3000 };
    size_t max_addresses = 4;
    // Tried in this order on each address.
    std::vector<uint16_t> ports { 445, 139 };
    std::chrono::milliseconds connect_timeout { 1500 };
    // Answers are awaited this long after the last attempt's own time-out.
    std::chrono::milliseconds answer_grace { 200 };
};

// Up when some connection opened; NoSuchHost when the name did not resolve (or resolved to no
// address); Down when no connection opened in time. None when the name was not resolved within
// the deadline or its thread could not start. The resolver and the connection attempts run on
// threads of their own ("net-resolve", "net-probe") that nobody waits for: a late answer is
// dropped, and each thread ends when its own call returns.
std::optional<ServerStatus> probe_network_location(std::string_view host);
std::optional<ServerStatus> probe_network_location(
    std::string_view host, ProbeSystem const& system, ProbeSettings const& settings);

} // namespace vumo::core
