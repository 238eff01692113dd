#include "app/start/hub_places.h"

#include "app/settings/settings.h"

namespace vumo::app {

void hub_set_place_options(
    HubPlaceOptions& hub, core::RemoteAddress const& address, std::optional<std::string> key_file)
{
    hub.key_files.insert_or_assign(core::format_remote_address(address), std::move(key_file));
}

void allow_insecure_http(HubPlaceOptions& hub, core::RemoteAddress const& address, bool allowed)
{
    auto origin = core::remote_origin_text(address);
    if (allowed)
        hub.insecure_http.insert(std::move(origin));
    else
        hub.insecure_http.erase(origin);
}

void apply_saved_remote_places(HubPlaceOptions& hub, Settings const& settings)
{
    for (auto const& place : settings.remote_places) {
        if (auto address = core::parse_remote_address(place.url, core::PercentDecode::No))
            hub_set_place_options(hub, *address, place.key_file);
    }
    for (auto const& entry : settings.insecure_http) {
        if (auto address = core::parse_remote_address(entry, core::PercentDecode::No))
            allow_insecure_http(hub, *address, true);
    }
}

} // namespace vumo::app
