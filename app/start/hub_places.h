#pragma once

// What the remote hub is told about saved places at start: the key file each saved SFTP place
// signs in with, and the servers the user allowed to be reached over plain HTTP. Entries whose
// address does not parse are skipped; the ones after them still count.

#include "app/forward.h"
#include "core/location/remote_address.h"

#include <map>
#include <optional>
#include <set>
#include <string>

namespace vumo::app {

struct HubPlaceOptions {
    // By the place's canonical address: the key file it signs in with, or none.
    std::map<std::string, std::optional<std::string>> key_files;
    // The origins (scheme, user, host and port) that may be reached over plain HTTP.
    std::set<std::string> insecure_http;
};

void hub_set_place_options(
    HubPlaceOptions& hub, core::RemoteAddress const& address, std::optional<std::string> key_file);
void allow_insecure_http(HubPlaceOptions& hub, core::RemoteAddress const& address, bool allowed);

// The `remote_places` and `insecure_http` settings, in their order. A stored address is taken
// literally (no escapes decoded, no scheme assumed).
void apply_saved_remote_places(HubPlaceOptions& hub, Settings const& settings);

} // namespace vumo::app
