#include "platform/windows/process.h"

#include <fmt/format.h>

namespace vumo {

std::string crash_module_text(std::optional<std::string_view> module_file, uint64_t address, uint64_t module_base)
{
    if (!module_file)
        return "?";
    return fmt::format("{}+0x{:X}", *module_file, address - module_base);
}

} // namespace vumo
