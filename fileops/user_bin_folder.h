#pragma once

// The user's own recycle bin folder on a volume, opened so that it stays what was checked while
// the caller works in it.

#include "platform/handle.h"

#include <optional>
#include <string>
#include <string_view>

namespace vumo::fileops {

struct UserBinFolder {
    std::string path; // "C:\$Recycle.Bin\<sid>"
    UniqueFile handle; // the folder itself, opened without following a link
};

// The folder of the user `sid` on the volume `root` ("C:\"), when it is genuine (a plain folder,
// no link on the way) and owned by the user, the Administrators group or the system. A folder
// owned by anyone else is logged and refused: writing there would hand the user's items to them.
std::optional<UserBinFolder> open_user_bin_folder(std::string_view root, std::string_view sid);

} // namespace vumo::fileops
