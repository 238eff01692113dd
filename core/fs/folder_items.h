#pragma once

// What the folder handler knows about items of a folder: whether a folder is a folder shortcut
// (a folder holding desktop.ini and target.lnk that stands for another folder), and the entry of
// one item of the plain folder enumeration. The Win32 find data is only named (platform/forward.h),
// so that this header needs no Windows header.

#include "core/forward.h"
#include "platform/forward.h"

#include <cstdint>
#include <span>

namespace vumo::core {

// Whether the bytes of a desktop.ini file declare the folder-shortcut class in the
// [.ShellClassInfo] section. Reads UTF-16 (either byte order, by its mark) or UTF-8; never fails.
bool is_folder_shortcut_ini(std::span<uint8_t const> bytes);

// The entry of one item as the plain enumeration finds it: kind and size from the attributes and
// reparse tag, both times present.
Entry entry_from_dir_entry(_WIN32_FIND_DATAW const& data);

} // namespace vumo::core
