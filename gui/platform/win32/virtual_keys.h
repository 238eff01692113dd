#pragma once

// The names keystrokes give the keys of Windows' virtual-key codes. Letters, digits, the number
// pad and the named keys have fixed names; the punctuation keys of a layout ("=", ";", "[" on a
// US keyboard) are named by the character they type without Shift, which only the layout knows:
// those come back empty here and the window asks the system (MapVirtualKeyW).

#include <cstdint>
#include <optional>
#include <string>

namespace vumo::gui {

enum class VirtualKeyKind : uint8_t {
    Named, // has a name here
    Modifier, // Shift, Ctrl, Alt, Win: not a keystroke of its own
    LayoutCharacter, // named by the character the layout gives it
    Unknown,
};

struct VirtualKeyName {
    VirtualKeyKind kind = VirtualKeyKind::Unknown;
    std::string name;
};

VirtualKeyName virtual_key_name(uint32_t virtual_key);

// The name of a layout key from the character it types without Shift (MapVirtualKeyW's answer,
// dead keys already stripped of their flag): that character in lower case; none for a control
// character or no character at all.
std::optional<std::string> layout_key_name(char32_t character);

} // namespace vumo::gui
