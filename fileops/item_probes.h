#pragma once

// Small questions the shell-menu code and the remote-file code ask about items: the registry
// class under which the shell registers menu handlers for an item, a list of handler names without
// repeats, and whether another program holds a file open.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vumo::fileops {

struct RegistryItem {
    std::string path;
    bool is_folder = false;
};

// "Directory\Background" for the folder background; "Drive" for a drive root; "Directory" for a
// folder; the extension class of a file, or "*" when it has none. None without an item and for a
// remote address.
std::optional<std::string> item_registry_class(std::optional<RegistryItem> const& item, bool background);

// ".pdf" for Report.PDF, ".gz" for archive.tar.gz; none for a name without a period, one whose only
// period comes first (.profile), "..", or an extension that is not valid UTF-8.
std::optional<std::string> extension_class(std::string_view path);

// Appends `name` unless the list holds it already, ASCII letter case aside; an empty name is
// dropped.
void push_unique_ignoring_case(std::vector<std::string>& list, std::string name);

// True when the file cannot be opened for reading without sharing: another program holds it, the
// access is denied, or it does not exist.
bool is_file_locked(std::string_view path);

} // namespace vumo::fileops
