#pragma once

// The program's identity on the taskbar: Windows groups taskbar buttons, jump lists and pinned
// shortcuts by an application user model ID. Each of our windows gets the ID with what a pinned
// button needs to start the program again, loses it again when it goes away, and shortcut files
// carry the ID too. Also lists the shortcut files of the user's taskbar pin folders.

#include "platform/error.h"
#include "platform/forward.h"

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace vumo::windows {

using WindowHandle = HWND__*;

// Gives the window the ID and the relaunch command, name and icon of `exe_path`. Failures are
// logged at debug level and leave the window as it was.
void set_window_app_id(WindowHandle window, std::string_view app_id, std::string_view exe_path);
// Takes the properties off a window this process gave them to; any other window is left alone.
void clear_window_app_id(WindowHandle window);
// The window's property store (a reference the caller releases), or null.
IPropertyStore* window_property_store(WindowHandle window);

// Writes the ID into a shell link's properties and commits them; the caller saves the file.
Result<void> set_shortcut_app_id(IShellLinkW* link, std::string_view app_id);

// The ".lnk" files of a folder (and with `recurse`, of its subfolders two levels down), links and
// junctions not followed, sorted in path order.
std::vector<std::string> collect_folder_files(std::string_view folder, bool recurse);

// Path order: component by component, each compared by its characters' code points (so upper
// case comes before lower case).
bool path_order_less(std::string_view a, std::string_view b);

// Whether the window is among those this process gave the identity (for tests).
bool window_has_app_id(WindowHandle window);

namespace testing {
// Replaces how a window's property store is found; null restores the system's.
using PropertyStoreSource = IPropertyStore* (*)(WindowHandle);
void set_property_store_source(PropertyStoreSource source);
} // namespace testing

} // namespace vumo::windows
