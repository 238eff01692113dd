#pragma once

// The translation tables built into the program: made at build time from the text files in
// app/i18n/texts, one block of the counted form per language, lying back to back.

#include <span>
#include <string_view>

namespace vumo::app::internal {

struct EmbeddedTable {
    std::string_view locale;
    std::string_view bytes;
};

// The ten tables, in the order of the language codes.
std::span<EmbeddedTable const> embedded_tables();

} // namespace vumo::app::internal
