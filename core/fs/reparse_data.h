#pragma once

// The reparse data of a symbolic link or junction as FSCTL_GET_REPARSE_POINT returns it. Pure
// parsing of untrusted bytes: every offset and length is checked against the bytes given.

#include "core/fs/io_error.h"

#include <cstdint>
#include <span>
#include <string>

namespace vumo::core {

inline constexpr uint32_t reparse_tag_symlink = 0xA000000C;
inline constexpr uint32_t reparse_tag_mount_point = 0xA0000003;

struct LinkReparseData {
    uint32_t tag = 0;
    // The substitute name as stored, in the lossless form (unpaired surrogates kept).
    std::string substitute;
    // A symbolic link whose target is relative to its folder; never set for junctions.
    bool relative = false;
};

// The link data of a symbolic link or junction. Another tag fails with kind Uncategorized and
// "Unsupported reparse point type"; bytes too short for what they declare fail with InvalidInput.
IoResult<LinkReparseData> parse_link_reparse_data(std::span<uint8_t const> bytes);

} // namespace vumo::core
