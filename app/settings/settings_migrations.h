#pragma once

// The upgrades of settings documents written by older versions, one step per schema version:
// step 1 (version 0 to 1) is migrate_legacy_settings, step 2 (1 to 2) migrate_drive_roots. A step
// changes the record in place and may read the document's text again for keys of older
// documents; it reports no failure and leaves a valid record.

#include "app/settings/settings.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace vumo::app {

// An external program that an old option relied on.
enum class LegacyTool : uint8_t { TeraCopy, QuickLook };

// Finds the executable of a tool on this computer; none when it is not installed where it is
// looked for. The system's finder looks in the program folders, the per-user program folder,
// Scoop, the uninstall keys of the registry and the Startup folder's shortcuts.
using LegacyToolFinder = std::function<std::optional<std::string>(LegacyTool)>;
std::optional<std::string> find_legacy_tool(LegacyTool tool);

// Step 1: drops network places that name no server, turns the single session of old versions
// into the list of session windows, and carries the retired options "open_external_in_tab",
// "this_pc_collapsed", "use_teracopy" and "space_quicklook" over into the keys that replaced them.
void migrate_legacy_settings(Settings& settings, std::string_view text);
void migrate_legacy_settings(Settings& settings, std::string_view text, LegacyToolFinder const& find_tool);

// Step 2: bare drive letters ("D:") in the path lists become drive roots ("D:\"), and the keys
// of the place-name maps become lookup keys.
void migrate_drive_roots(Settings& settings);

// Whether `parse_settings` keeps this entry of `net_places`: not when it names the same place as
// an entry of `removed` or as an entry kept before (`kept` holds their lookup keys).
bool keep_net_place(std::unordered_set<std::string>& kept, std::vector<Path> const& removed, std::string_view entry);

} // namespace vumo::app
