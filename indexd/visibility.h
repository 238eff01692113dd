#pragma once

// What one client of the daemon may see: the daemon reads whole volumes, but a client is one
// user, and the contents of other users' profile folders stay out of what it receives.

#include <optional>
#include <string>
#include <string_view>

namespace vumo::indexd {

struct ClientScope {
    std::optional<std::string> profiles_root; // the folder of all profiles; none: no restriction
    std::optional<std::string> own_profile; // the client's own profile folder
};

// True when the path may be shown to the client: anything outside the profiles folder, the
// profile folders themselves, the shared "Public" one, and the client's own profile. A scope that
// cannot place the client (no own profile, or one outside the profiles folder) hides the inside
// of every other profile.
bool is_visible_to_client(ClientScope const& scope, std::string_view path);

} // namespace vumo::indexd
