#pragma once

// The upgrades of settings documents written by older versions, one step per schema version:
// step 1 (version 0 to 1) is migrate_legacy_settings, step 2 (1 to 2) migrate_drive_roots. A step
// changes the record in place and may read the document's text again for keys of older
// documents; it reports no failure and leaves a valid record.

#include "app/settings/legacy_tools.h"
#include "app/settings/settings.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace vumo::app {

// Step 1: drops network places that name no remote machine, turns the single session of old versions
// into the list of session windows, and carries the retired options "open_external_in_tab",
// "this_pc_collapsed", "use_teracopy" and "space_quicklook" over into the keys that replaced them.
void migrate_legacy_settings(Settings& settings, std::string_view text);
// The outside programs are looked for through `probe`.
void migrate_legacy_settings(Settings& settings, std::string_view text, LegacyToolProbe const& probe);

// Step 2: bare drive letters ("D:") in the path lists become drive roots ("D:\"), and the keys
// of the place-name maps become lookup keys (a drive root as "c:"). Where several old keys meet
// in one, the first plain one wins over any verbatim ("\\?\") one.
void migrate_drive_roots(Settings& settings);

// The server of a UNC path ("\\server", "\\server\", "\\server\share..." or the verbatim
// UNC form), as written; none for any other path and for names that are this machine or WSL
// ("localhost", "127.0.0.1", "::1", "wsl$", "wsl.localhost") or hold "@" (WebDAV).
std::optional<std::string_view> unc_server_name(std::string_view path);

// Whether `parse_settings` keeps this entry of `net_places`: not when it names the same place as
// an entry of `removed` or as an entry kept before. `seen` holds the lookup keys of the entries
// kept so far; a kept entry's key is added to it.
bool keep_net_place(std::vector<Path> const& removed, std::unordered_set<std::string>& seen, std::string_view entry);

} // namespace vumo::app
