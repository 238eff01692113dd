#pragma once

// Small questions the platform's operations ask Windows: text in the system's ANSI code page, a
// known folder's path, what the shell associates with a file's type, and a volume's label.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vumo::app {

// Bytes in the ANSI code page as text; empty when Windows cannot convert them.
std::string decode_ansi_text(std::span<uint8_t const> bytes);

// The path of a known folder (a KNOWNFOLDERID), whether or not it exists; none when Windows has
// none.
std::optional<std::string> known_folder_path(void const* known_folder_id);

enum class AssociatedText : uint8_t {
    FriendlyAppName, // the name of the program that opens the type
    Executable, // the program file that opens it
    ProgId, // the type's programmatic identifier
};
// For the file name's last extension (name_extension); none for a name without one, and when
// the shell has no text for it.
std::optional<std::string> associated_text(std::string_view path, AssociatedText what);

// None when the volume cannot be asked or has no label.
std::optional<std::string> volume_label(std::string_view root);

} // namespace vumo::app
