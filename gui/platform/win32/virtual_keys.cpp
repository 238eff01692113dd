#include "gui/platform/win32/virtual_keys.h"

#include "platform/utf.h"

#include <array>
#include <string_view>

namespace vumo::gui {
namespace {

struct Entry {
    uint32_t virtual_key;
    std::string_view name;
};

// Virtual-key codes as Windows defines them.
constexpr std::array g_named {
    Entry { 0x08, "backspace" },
    Entry { 0x09, "tab" },
    Entry { 0x0D, "enter" },
    Entry { 0x1B, "escape" },
    Entry { 0x20, "space" },
    Entry { 0x21, "pageup" },
    Entry { 0x22, "pagedown" },
    Entry { 0x23, "end" },
    Entry { 0x24, "home" },
    Entry { 0x25, "left" },
    Entry { 0x26, "up" },
    Entry { 0x27, "right" },
    Entry { 0x28, "down" },
    Entry { 0x2D, "insert" },
    Entry { 0x2E, "delete" },
    Entry { 0x5D, "menu" }, // VK_APPS, the context-menu key
    Entry { 0xA6, "back" }, // VK_BROWSER_BACK
    Entry { 0xA7, "forward" }, // VK_BROWSER_FORWARD
    // The number pad's operators keep their characters' names whatever the layout.
    Entry { 0x6A, "*" },
    Entry { 0x6B, "+" },
    Entry { 0x6D, "-" },
    Entry { 0x6E, "." },
    Entry { 0x6F, "/" },
};

bool is_modifier(uint32_t vk)
{
    switch (vk) {
    case 0x10: // VK_SHIFT
    case 0x11: // VK_CONTROL
    case 0x12: // VK_MENU (Alt)
    case 0x5B: // VK_LWIN
    case 0x5C: // VK_RWIN
    case 0xA0: // VK_LSHIFT
    case 0xA1:
    case 0xA2: // VK_LCONTROL
    case 0xA3:
    case 0xA4: // VK_LMENU
    case 0xA5:
        return true;
    default:
        return false;
    }
}

} // namespace

VirtualKeyName virtual_key_name(uint32_t vk)
{
    if (is_modifier(vk))
        return { VirtualKeyKind::Modifier, {} };
    for (auto const& entry : g_named)
        if (entry.virtual_key == vk)
            return { VirtualKeyKind::Named, std::string(entry.name) };
    if (vk >= '0' && vk <= '9')
        return { VirtualKeyKind::Named, std::string(1, static_cast<char>(vk)) };
    // Letters are named by their place, not the layout's character: bindings such as "ctrl-c"
    // keep working on layouts whose letter keys type other scripts.
    if (vk >= 'A' && vk <= 'Z')
        return { VirtualKeyKind::Named, std::string(1, static_cast<char>(vk - 'A' + 'a')) };
    if (vk >= 0x60 && vk <= 0x69) // VK_NUMPAD0..9: the digits they type
        return { VirtualKeyKind::Named, std::string(1, static_cast<char>('0' + (vk - 0x60))) };
    if (vk >= 0x70 && vk <= 0x87) // VK_F1..VK_F24
        return { VirtualKeyKind::Named, "f" + std::to_string(vk - 0x70 + 1) };
    // VK_OEM_1..VK_OEM_3, VK_OEM_4..VK_OEM_8, VK_OEM_102, VK_OEM_PLUS/COMMA/MINUS/PERIOD.
    if ((vk >= 0xBA && vk <= 0xC0) || (vk >= 0xDB && vk <= 0xDF) || vk == 0xE2)
        return { VirtualKeyKind::LayoutCharacter, {} };
    return { VirtualKeyKind::Unknown, {} };
}

std::optional<std::string> layout_key_name(char32_t character)
{
    if (character < 0x21 || (character >= 0x7F && character <= 0x9F) || (character >= 0xD800 && character <= 0xDFFF)
        || character > 0x10FFFF)
        return std::nullopt;
    if (character >= 'A' && character <= 'Z')
        character = character - 'A' + 'a';
    std::string name;
    append_utf8(name, character);
    return name;
}

} // namespace vumo::gui
