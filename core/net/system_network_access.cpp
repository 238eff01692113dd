#include "core/net/system_network_access.h"

#include "core/net/network_drives.h"
#include "core/net/probe.h"

namespace vumo::core {

SystemNetworkAccess::SystemNetworkAccess(NetApi const& api)
    : m_api(api)
{
}

std::optional<std::string> SystemNetworkAccess::to_unc_path(std::string_view path) const
{
    return core::to_unc_path(m_api, path);
}

std::optional<ServerStatus> SystemNetworkAccess::probe_server(std::string_view server) const
{
    return probe_network_location(server);
}

Result<void> SystemNetworkAccess::restore_connection(std::string_view path) const
{
    // Nothing to restore counts as success: the caller goes on to list the folder.
    return core::restore_connection(m_api, path).value_or(Result<void>());
}

Result<std::vector<NetworkShare>> SystemNetworkAccess::list_shares(std::string_view server) const
{
    return core::list_shares(m_api, server);
}

std::shared_ptr<NetworkAccess const> windows_network_access()
{
    static auto const s_access = std::make_shared<SystemNetworkAccess const>(windows_net_api());
    return s_access;
}

} // namespace vumo::core
