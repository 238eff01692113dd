#include "app/version.h"

namespace vumo::app {

std::string_view version_text() { return VUMO_VERSION_TEXT; }

} // namespace vumo::app
