#include "app/explorer/location.h"

#include "core/location/location.h"
#include "core/location/remote_address.h"
#include "platform/environment.h"

namespace vumo::app {

Location Location::of(std::string text)
{
    bool const remote = core::is_remote_address(text);
    return { std::move(text), remote };
}

bool same_place(std::string_view a, std::string_view b)
{
    return core::location_lookup_key(a) == core::location_lookup_key(b);
}

Location home_folder_location()
{
    auto profile = environment_variable("USERPROFILE");
    if (profile && !profile->empty())
        return Location::local(std::move(*profile));
    return Location::local("C:\\");
}

std::string location_label(std::string_view text)
{
    if (core::is_remote_address(text)) {
        auto const address = core::parse_remote_address(text, core::PercentDecode::No);
        if (!address)
            return std::string(text);
        if (address->path == "/")
            return core::remote_host_text(*address);
        return address->path.substr(address->path.rfind('/') + 1);
    }
    return core::path_display_name(text).value_or(std::string(text));
}

} // namespace vumo::app
