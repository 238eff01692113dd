#pragma once

// The network access the program hands to its services: paths taken to their UNC form, servers
// probed, remembered drives reconnected and shares listed, all through Windows networking.

#include "platform/network_access.h"
#include "platform/windows/net.h"

#include <memory>

namespace vumo::core {

class SystemNetworkAccess final : public NetworkAccess {
public:
    // `api` must outlive the value; windows_net_api() does.
    explicit SystemNetworkAccess(NetApi const& api);

    std::optional<std::string> to_unc_path(std::string_view path) const override;
    std::optional<ServerStatus> probe_server(std::string_view server) const override;
    Result<void> restore_connection(std::string_view path) const override;
    Result<std::vector<NetworkShare>> list_shares(std::string_view server) const override;

private:
    NetApi const& m_api;
};

// The one shared handle over windows_net_api(); it holds no state.
std::shared_ptr<NetworkAccess const> windows_network_access();

} // namespace vumo::core
