#pragma once

// The Windows file attribute bits and reparse-tag bit that the file model reads, named here so
// that pure code needs no Windows header (whose macros of the same meaning these must not clash with).

#include <cstdint>

namespace vumo::core::file_attribute {

constexpr uint32_t read_only = 0x1;
constexpr uint32_t hidden = 0x2;
constexpr uint32_t system = 0x4;
constexpr uint32_t directory = 0x10;
constexpr uint32_t archive = 0x20;
constexpr uint32_t normal = 0x80;
constexpr uint32_t reparse_point = 0x400;
constexpr uint32_t offline = 0x1000;
constexpr uint32_t recall_on_open = 0x40000;
constexpr uint32_t recall_on_data_access = 0x400000;

// Set in the reparse tags of symbolic links and junctions: the item stands for another one.
constexpr uint32_t reparse_tag_name_surrogate = 0x20000000;

} // namespace vumo::core::file_attribute
