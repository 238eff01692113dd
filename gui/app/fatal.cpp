#include "gui/app/fatal.h"

#include "platform/panic.h"

namespace vumo::gui {

void fatal(std::string_view message, std::source_location location) { vumo::panic(message, location); }

} // namespace vumo::gui
